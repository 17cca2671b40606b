/**
 * The root of the client: creates every module once, holds the shared state, wires the realtime
 * callbacks to the features and runs the activities that belong to no single feature (toasts,
 * confirmations, the window title, console clearing, lost and restored connection).
 *
 * Feature modules plug in through `FeatureFactory` (see ./features.ts for what they receive and give).
 */
import { createApi, createHttp, type Api } from "./api";
import { defaultSendBeacon, sendTokenLogoutBeacon, type SendBeacon } from "./api/beacon";
import type { FetchLike } from "./api/http";
import { deliver, REALTIME_EVENT_NAMES, type RealtimeHandlers } from "./api/realtimeEvents";
import { createDiscovery, type Discovery } from "./discovery";
import { createDismissal, type DismissOnClick } from "./dismissal";
import { createEndpoint, type Endpoint } from "./endpoint";
import type {
  ConfirmOptions,
  Feature,
  FeatureContext,
  FeatureFactory,
  FeatureMap,
  FeatureSlot,
  Region,
  SharedState,
} from "./features";
import { host as realHost, type Host } from "./host";
import { createRealtime, type Connect, type Realtime, type RealtimeCallbacks } from "./realtime";
import { createSession, type Session } from "./session";
import { createSounds, type Sounds } from "./sounds";
import type { KeyValueStore } from "./storage";
import { createStore, type Store } from "./store";
import { TEXTS } from "./texts";
import { realTimers, type Timers } from "./timers";
import { DEFAULT_TOAST_MS, TOAST_MAX_LENGTH, type ShowToast, type Toast } from "./toast";
import { cutText, displayText } from "./displayText";
import type { ComponentType } from "preact";

export const CONSOLE_CLEAR_INTERVAL_MS = 1800 * 1000;
export const WINDOW_TITLE_PREFIX = "Velmora | ";

export interface PendingConfirmation extends ConfirmOptions {
  resolve(confirmed: boolean): void;
}

export interface UiState {
  toast: Toast | null;
  confirmation: PendingConfirmation | null;
}

export interface AppOptions {
  store?: KeyValueStore;
  host?: Host;
  fetch?: FetchLike;
  timers?: Timers;
  connect?: Connect;
  /** Scan prefixes and the local address of the discovery; defaults are the club networks. */
  prefixes?: string[];
  localAddress?: string;
  features?: FeatureFactory[];
  sendBeacon?: SendBeacon;
  doc?: Document;
  win?: Window;
  makeAudioContext?: () => AudioContext;
}

export interface App {
  api: Api;
  endpoint: Endpoint;
  discovery: Discovery;
  session: Session;
  realtime: Realtime;
  sounds: Sounds;
  shared: Store<SharedState>;
  ui: Store<UiState>;
  features: Feature[];
  showToast: ShowToast;
  confirm(options: ConfirmOptions): Promise<boolean>;
  /** The header's sign-out: the session ends at once (every feature empties its signed-in state), then the server is told. */
  signOut(): Promise<void>;
  /** A feature of the list, as the others see it (see ./contracts.ts), or undefined. */
  feature<S extends FeatureSlot>(slot: S): FeatureMap[S] | undefined;
  dismissOnClick: DismissOnClick;
  /** The views features contributed to one layout region, in list order. */
  views(region: Region): ComponentType[];
  dispose(): void;
}

const initialShared = (): SharedState => ({
  onlineCount: 0,
  vedeOnlineCount: 0,
  hasActiveRoom: false,
  micMuted: false,
  voiceRoom: null,
  roomTimerMs: null,
  inactivityWarningShown: false,
  channelLost: false,
});

const TEXT_INPUT_TYPES = new Set(["text", "search", "password", "email", "number", "url", "tel"]);

const isTextField = (target: EventTarget | null) =>
  target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type));

export function createApp(options: AppOptions = {}): App {
  const store = options.store ?? window.localStorage;
  const host = options.host ?? realHost;
  const timers = options.timers ?? realTimers;
  const doc = options.doc ?? document;
  const win = options.win ?? window;
  const sendBeacon = options.sendBeacon ?? defaultSendBeacon;
  const cleanups: Array<() => void> = [];

  const shared = createStore<SharedState>(initialShared());
  const ui = createStore<UiState>({ toast: null, confirmation: null });

  const showToast: ShowToast = (message, type = "info", durationMs = DEFAULT_TOAST_MS) => {
    ui.set({ toast: { message: cutText(message, TOAST_MAX_LENGTH), type } });
    // Removes whatever is shown when it runs out, even a newer toast.
    timers.setTimeout(() => ui.set({ toast: null }), durationMs);
  };

  const confirm = (request: ConfirmOptions) =>
    new Promise<boolean>((resolve) => {
      ui.get().confirmation?.resolve(false);
      ui.set({
        confirmation: {
          ...request,
          resolve: (confirmed) => {
            ui.set({ confirmation: null });
            resolve(confirmed);
          },
        },
      });
    });

  // Creation order: later modules receive what earlier ones give.
  const endpoint = createEndpoint(store);
  const http = createHttp(options.fetch, timers);
  // Requests carrying the session's token end with it; a 401 to one makes the session check itself.
  let session: Session | undefined;
  const api = createApi({
    http,
    endpoint,
    timers,
    sessionSignal: () => session?.lifetime().signal,
    onUnauthorized: (token) => void session?.sessionLost(token),
  });
  const discovery = createDiscovery({
    endpoint,
    store,
    host,
    http,
    prefixes: options.prefixes,
    localAddress: options.localAddress,
  });
  session = createSession({
    api,
    host,
    store,
    endpoint,
    provisioned: discovery.ready,
    showToast,
    timers,
    sendBeacon,
    unloadTarget: win,
  });
  const sounds = createSounds(options.makeAudioContext);
  const realtime = createRealtime({ endpoint, connect: options.connect, timers, doc, win });

  const dismissal = createDismissal(doc);
  cleanups.push(dismissal.dispose);
  const features: Feature[] = [];
  const feature = <S extends FeatureSlot>(slot: S) => features.find((f): f is FeatureMap[S] => f.slot === slot);
  const context: FeatureContext = {
    api,
    endpoint,
    serverConfig: discovery.config,
    session,
    realtime,
    showToast,
    confirm,
    sounds,
    host,
    shared,
    dismissOnClick: dismissal.dismissOnClick,
    feature,
  };
  for (const factory of options.features ?? []) features.push(factory(context));

  // Realtime callbacks: counts are applied here, everything else goes to the features that handle it.
  const callbacks: Partial<RealtimeCallbacks> = {
    onReconnect() {
      console.log("[App] Socket reconnected — refreshing LFG, game rooms...");
      showToast(TEXTS.reconnected, "success", 3000);
      for (const feature of features) feature.onReconnect?.();
    },
    onDisconnect(reason) {
      console.log("[App] Socket disconnected:", reason);
      showToast(TEXTS.disconnected, "error", 5000);
    },
    onRefused() {
      const token = session.state.get().token;
      if (token) void session.sessionLost(token);
    },
  };
  // A count that is not a whole number never arrives here, and the header keeps what it shows.
  const counts: Partial<RealtimeHandlers> = {
    onOnlineCountUpdate: ({ count }) => shared.set({ onlineCount: count }),
    onVedeOnlineCountUpdate: ({ count }) => shared.set({ vedeOnlineCount: count }),
  };
  for (const name of REALTIME_EVENT_NAMES) {
    callbacks[name] = (payload) => deliver(name, payload, [counts, ...features.map((feature) => feature.realtime)]);
  }
  realtime.setCallbacks(callbacks);
  cleanups.push(realtime.channel.subscribe(({ lost }) => shared.set({ channelLost: lost })));
  // The channel follows the token and the endpoint (a provisioning file may move the server after start).
  const syncRealtime = () => {
    const token = session.state.get().token;
    realtime.update(token !== null, token);
  };
  cleanups.push(session.state.subscribe((next, previous) => next.token !== previous.token && syncRealtime()));
  cleanups.push(endpoint.subscribe((next, previous) => next.serverUrl !== previous.serverUrl && syncRealtime()));
  syncRealtime();

  // Whatever ends the session (sign-out, a session the server lost, another player) empties the features.
  cleanups.push(session.onEnded(() => features.forEach((feature) => feature.onSignOut?.())));

  // The unload notice that carries the token; the session sends its own.
  const onUnload = () => {
    const apiBase = endpoint.getApiBase();
    if (session.tokenRef.current && apiBase) sendTokenLogoutBeacon(sendBeacon, apiBase, session.tokenRef.current);
  };
  win.addEventListener("pagehide", onUnload);
  cleanups.push(() => win.removeEventListener("pagehide", onUnload));

  // Window title: "Velmora | " + the club name whenever the name becomes a non-empty text.
  let titledName: string | null = null;
  const syncTitle = () => {
    const name = discovery.config.get().vedeName;
    if (!name || name === titledName) return;
    titledName = name;
    // A club's name is a stranger's text too: the window manager shows it as safely as the views do.
    const value = WINDOW_TITLE_PREFIX + displayText(name);
    host.invoke("plugin:window|set_title", { label: "main", value }).catch((error) => {
      console.log("[WindowTitle] Error setting title:", error);
    });
  };
  cleanups.push(discovery.config.subscribe(syncTitle));
  syncTitle();

  const consoleTimer = timers.setInterval(() => console.clear(), CONSOLE_CLEAR_INTERVAL_MS);
  cleanups.push(() => timers.clearInterval(consoleTimer));

  const onContextMenu = (event: Event) => {
    if (!isTextField(event.target)) event.preventDefault();
  };
  doc.addEventListener("contextmenu", onContextMenu);
  cleanups.push(() => doc.removeEventListener("contextmenu", onContextMenu));

  return {
    api,
    endpoint,
    discovery,
    session,
    realtime,
    sounds,
    shared,
    ui,
    features,
    showToast,
    confirm,
    signOut: () => session.logout(),
    feature,
    dismissOnClick: dismissal.dismissOnClick,
    views: (region) => features.flatMap((feature) => (feature.views?.[region] ? [feature.views[region]!] : [])),
    dispose() {
      for (const cleanup of cleanups.splice(0)) cleanup();
      for (const feature of features) feature.dispose?.();
      realtime.close();
      session.dispose();
    },
  };
}
