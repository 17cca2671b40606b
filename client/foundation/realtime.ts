import { io as realIo, type ManagerOptions, type Socket, type SocketOptions } from "socket.io-client";
import { REALTIME_EVENT_NAMES, REALTIME_EVENTS, type RealtimeEventName } from "./api/realtimeEvents";
import type { Endpoint } from "./endpoint";
import { createFrames, FrameBatch, type Frames } from "./frames";
import { createStore, type ReadableStore } from "./store";
import { realTimers, type Timers } from "./timers";
import { CLIENT_VERSION } from "./version";

export const BUILD_ID = "20260309-01";
export const HEARTBEAT_INTERVAL_MS = 15000;
export const WAKE_THRESHOLD_MS = 10000;
export const WAKE_RECONNECT_DELAY_MS = 100;
/** After the server refused the handshake: the protocol gives up, so the channel tries again itself. */
export const REFUSED_RETRY_DELAY_MS = 5000;

/** Each event's payload as it arrived; the controller reads it through its contract before features see it. */
export type RawEventCallbacks = { [N in RealtimeEventName]: (payload: unknown) => void };

export interface RealtimeCallbacks extends RawEventCallbacks {
  onReconnect(): void;
  onDisconnect(reason: string): void;
  /** The server refused the handshake (the session token, most likely). */
  onRefused(): void;
}

export type Connect = (url: string, options: Partial<ManagerOptions & SocketOptions>) => Socket;

export interface Realtime {
  /**
   * The inputs: enabled exactly when a session token exists. A change of them, or of the endpoint's server
   * URL, rebuilds the connection.
   */
  update(enabled: boolean, token: string | null): void;
  /** Replaces the callbacks; the connection always calls the newest ones. */
  setCallbacks(callbacks: Partial<RealtimeCallbacks>): void;
  emitVoiceRoomJoined(roomName: string, participantCount: number): void;
  emitVoiceRoomLeft(roomName: string, participantCount: number): void;
  /** The shared channel handle (screen sharing reads it), or null while there is no connection. */
  getSocket(): Socket | null;
  onSocketChange(listener: (socket: Socket | null) => void): () => void;
  /** Every connection of the current handle, the first and each reconnection, in registration order. */
  onConnect(listener: () => void): () => void;
  /** Lost: the channel should be up and is not (dropped, or not reached yet); false without a connection. */
  channel: ReadableStore<ChannelState>;
  close(): void;
}

export interface ChannelState {
  lost: boolean;
}

export interface RealtimeOptions {
  endpoint: Endpoint;
  connect?: Connect;
  timers?: Timers;
  doc?: Document;
  win?: Pick<Window, "addEventListener" | "removeEventListener">;
  /** When the events heard since the last frame are handed on. */
  frames?: Frames;
}

interface Heard {
  name: RealtimeEventName;
  payload: unknown;
}

/** An error of one handler is reported as uncaught, as it was when each event had a task of its own. */
function handOn(callback: () => void): void {
  try {
    callback();
  } catch (error) {
    globalThis.setTimeout(() => {
      throw error;
    });
  }
}

export const socketOptions = (token: string | null): Partial<ManagerOptions & SocketOptions> => ({
  path: "/socket.io",
  transports: ["polling", "websocket"],
  reconnection: true,
  reconnectionAttempts: Infinity,
  reconnectionDelay: 1000,
  reconnectionDelayMax: 5000,
  randomizationFactor: 0.5,
  timeout: 20000,
  forceNew: true,
  auth: token ? { token, buildId: BUILD_ID, version: CLIENT_VERSION } : { buildId: BUILD_ID, version: CLIENT_VERSION },
});

export function createRealtime(options: RealtimeOptions): Realtime {
  const { endpoint } = options;
  const connect = options.connect ?? realIo;
  const timers = options.timers ?? realTimers;
  const doc = options.doc ?? document;
  const win = options.win ?? window;
  const frames = options.frames ?? createFrames(timers);

  let callbacks: Partial<RealtimeCallbacks> = {};
  let socket: Socket | null = null;
  let teardown: (() => void) | null = null;
  let inputs: { enabled: boolean; token: string | null; serverUrl: string | null } = {
    enabled: false,
    token: null,
    serverUrl: null,
  };
  const socketListeners = new Set<(socket: Socket | null) => void>();
  const connectListeners = new Set<() => void>();
  const channel = createStore<ChannelState>({ lost: false });
  const setLost = (lost: boolean) => {
    if (channel.get().lost !== lost) channel.set({ lost });
  };

  const publish = (next: Socket | null) => {
    socket = next;
    for (const listener of [...socketListeners]) listener(next);
  };

  function open() {
    teardown?.();
    if (!inputs.enabled || !endpoint.isConfigured()) return;
    const serverUrl = endpoint.getServerUrl()!;
    const current = connect(serverUrl, socketOptions(inputs.token));
    let hasConnected = false;
    let hiddenAt: number | null = null;
    let wakeTimer: unknown = null;
    let refusedTimer: unknown = null;
    // A club's worth of events can arrive faster than the page draws: they are handed on together, once per
    // frame (a burst over several), so that the views draw once for all of them.
    const heard = new FrameBatch<Heard>(frames, ({ name, payload }) => handOn(() => callbacks[name]?.(payload)));

    current.on("connect", () => {
      heard.flush();
      console.log("[Socket] Connected to local server:", current.id);
      if (hasConnected) {
        console.log("[Socket] Reconnected — refreshing data...");
        callbacks.onReconnect?.();
      }
      hasConnected = true;
      setLost(false);
      for (const listener of [...connectListeners]) listener();
    });
    current.on("disconnect", (reason) => {
      heard.flush();
      console.log("[Socket] Disconnected:", reason);
      // Our own close is not a loss of connection.
      if (reason === "io client disconnect") return;
      setLost(true);
      callbacks.onDisconnect?.(reason);
    });
    current.on("connect_error", (error) => {
      console.log("[Socket] Connection error:", error.message);
      setLost(true);
      // A transport failure is retried by the protocol; a refused handshake leaves the socket inactive.
      if (current.active) return;
      callbacks.onRefused?.();
      if (refusedTimer !== null) timers.clearTimeout(refusedTimer);
      refusedTimer = timers.setTimeout(() => {
        refusedTimer = null;
        current.connect();
      }, REFUSED_RETRY_DELAY_MS);
    });
    for (const name of REALTIME_EVENT_NAMES) {
      current.on(REALTIME_EVENTS[name].wire, (payload: unknown) => {
        if (name === "onRoomUserDisconnected") {
          // Read first: a member that cannot become text would throw inside the socket's own handling.
          const left = REALTIME_EVENTS.onRoomUserDisconnected.read(payload);
          if (left) console.log("[Socket] User " + left.username + " disconnected from room " + left.roomName);
        }
        heard.add({ name, payload });
      });
    }
    publish(current);
    // Buffered by the socket until the connection is up.
    current.emit("heartbeat");
    const heartbeat = timers.setInterval(() => {
      if (current.connected) current.emit("heartbeat");
    }, HEARTBEAT_INTERVAL_MS);

    const onUnload = () => {
      if (current.connected) current.disconnect();
    };
    const onVisibility = () => {
      if (doc.visibilityState === "hidden") {
        hiddenAt = timers.now();
        return;
      }
      const hiddenFor = hiddenAt === null ? 0 : timers.now() - hiddenAt;
      hiddenAt = null;
      if (hiddenFor > WAKE_THRESHOLD_MS) {
        console.log("[Socket] Woke from sleep (hidden " + Math.round(hiddenFor / 1000) + "s), forcing reconnect...");
        current.disconnect();
        if (wakeTimer !== null) timers.clearTimeout(wakeTimer);
        wakeTimer = timers.setTimeout(() => {
          wakeTimer = null;
          current.connect();
        }, WAKE_RECONNECT_DELAY_MS);
      } else if (!current.connected) {
        console.log("[Socket] Visibility changed to visible, reconnecting...");
        current.connect();
      }
    };
    win.addEventListener("pagehide", onUnload);
    doc.addEventListener("visibilitychange", onVisibility);

    teardown = () => {
      // What the ended connection heard belongs to a session that is over.
      heard.drop();
      win.removeEventListener("pagehide", onUnload);
      doc.removeEventListener("visibilitychange", onVisibility);
      timers.clearInterval(heartbeat);
      if (wakeTimer !== null) timers.clearTimeout(wakeTimer);
      if (refusedTimer !== null) timers.clearTimeout(refusedTimer);
      current.disconnect();
      teardown = null;
      setLost(false);
      publish(null);
    };
  }

  const emitIfConnected = (event: string, roomName: string, participantCount: number) => {
    // Dropped, not queued: the next count change after a reconnection sends the current state.
    if (socket?.connected) socket.emit(event, { roomName, participantCount });
  };

  return {
    update(enabled, token) {
      const serverUrl = endpoint.getServerUrl();
      const same = enabled === inputs.enabled && token === inputs.token && serverUrl === inputs.serverUrl;
      if (same && (socket !== null || !enabled)) return;
      inputs = { enabled, token, serverUrl };
      open();
    },
    setCallbacks(next) {
      callbacks = next;
    },
    emitVoiceRoomJoined: (roomName, count) => emitIfConnected("voice-room-joined", roomName, count),
    emitVoiceRoomLeft: (roomName, count) => emitIfConnected("voice-room-left", roomName, count),
    getSocket: () => socket,
    onSocketChange(listener) {
      socketListeners.add(listener);
      return () => void socketListeners.delete(listener);
    },
    onConnect(listener) {
      connectListeners.add(listener);
      return () => void connectListeners.delete(listener);
    },
    channel,
    close: () => teardown?.(),
  };
}
