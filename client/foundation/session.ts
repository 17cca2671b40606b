import type { Api } from "./api";
import type { Reply } from "./api/http";
import { defaultSendBeacon, sendLogoutBeacon, type SendBeacon } from "./api/beacon";
import type { Guest, PresenceStatus, Vede } from "./api/wire";
import type { ServerConfig } from "./discovery";
import type { Endpoint } from "./endpoint";
import type { Host } from "./host";
import type { KeyValueStore } from "./storage";
import { createStore, type Store } from "./store";
import { realTimers, type Timers } from "./timers";
import type { ShowToast } from "./toast";

export const TOKEN_KEY = "vede_token";
export const KEEP_ALIVE_INTERVAL_MS = 15000;

export type View = "login" | "main";

/** The signed-in player as every view sees him. */
export interface User {
  id: Guest["id"];
  username: string;
  isVedeGuest: true;
  vedeName: string | null;
}

export interface SessionState {
  guest: Guest | null;
  vede: Vede | null;
  token: string | null;
  user: User | null;
  userStatus: PresenceStatus;
  view: View;
  hardwareId: string | null;
  authInitialized: boolean;
}

export interface Session {
  state: Store<SessionState>;
  /** Always the current token, for callbacks that outlive a change (unload notices). */
  tokenRef: { current: string | null };
  /** Settles when the start sequence now running (or last run) has finished. */
  started(): Promise<void>;
  handleLogin(nickname: string): Promise<{ success: true } | { success: false; error: string | null }>;
  changeStatus(status: PresenceStatus): Promise<void>;
  logout(): Promise<void>;
  setView(view: View): void;
  dispose(): void;
}

export interface SessionOptions {
  api: Api;
  host: Host;
  store: KeyValueStore;
  endpoint: Endpoint;
  serverConfig: Store<ServerConfig>;
  showToast: ShowToast;
  timers?: Timers;
  sendBeacon?: SendBeacon;
  /**
   * Settles when the provisioning file has been read. The first start sequence waits for it, so that a
   * provisioned PC starts on its provisioned server instead of showing the server setup first.
   */
  provisioned?: Promise<void>;
  /** Where the unload notices are registered; none in tests that do not need them. */
  unloadTarget?: Pick<Window, "addEventListener" | "removeEventListener"> | null;
}

export const userFrom = (guest: Guest | null, vede: Vede | null): User | null =>
  guest ? { id: guest.id, username: guest.nickname, isVedeGuest: true, vedeName: vede?.name ?? null } : null;

const failureMessage = (reply: Reply) => ("error" in reply ? reply.error.message : "");

export function createSession(options: SessionOptions): Session {
  const { api, host, store, endpoint, serverConfig, showToast } = options;
  const timers = options.timers ?? realTimers;
  const sendBeacon = options.sendBeacon ?? defaultSendBeacon;
  const unloadTarget = options.unloadTarget === undefined ? window : options.unloadTarget;

  const storedToken = store.getItem(TOKEN_KEY) || null;
  const state = createStore<SessionState>({
    guest: null,
    vede: null,
    token: storedToken,
    user: null,
    userStatus: "online",
    view: storedToken ? "main" : "login",
    hardwareId: null,
    authInitialized: false,
  });
  const tokenRef = { current: storedToken };

  const setToken = (token: string | null) => {
    tokenRef.current = token;
    if (token) store.setItem(TOKEN_KEY, token);
    else store.removeItem(TOKEN_KEY);
  };

  const signIn = (token: string, guest: Guest, vede: Vede | null, patch: Partial<SessionState> = {}) => {
    setToken(token);
    state.set({ token, guest, vede, user: userFrom(guest, vede), view: "main", ...patch });
  };

  async function readHardwareId(): Promise<string | null> {
    if (!host.inHost()) return null;
    try {
      return (await host.invoke<string>("get_hardware_id")) || null;
    } catch (error) {
      console.log("[VerivAuth] Hardware ID not available:", error);
      return null;
    }
  }

  async function checkToken(token: string): Promise<boolean> {
    if (!endpoint.isConfigured()) return false;
    const reply = await api.auth.me(token);
    if (reply.kind === "network" || reply.kind === "timeout") {
      console.log("[VerivAuth] Token check failed:", reply.error.message);
      return false;
    }
    if (!reply.ok || reply.kind !== "answer") return false;
    const guest = reply.data.guest as Guest;
    signIn(token, guest, (reply.data.vede as Vede) ?? null, { userStatus: guest?.status ?? "online" });
    return true;
  }

  async function hardwareSignIn(hardwareId: string): Promise<boolean> {
    if (!endpoint.isConfigured()) return false;
    const reply = await api.auth.hardware(hardwareId);
    if (reply.kind !== "answer") {
      console.log("[VerivAuth] Hardware auth failed:", failureMessage(reply));
      return false;
    }
    // The status code is not looked at: the body decides.
    const { success, token, guest, vede } = reply.data as { success?: unknown; token?: unknown; guest?: Guest; vede?: Vede };
    if (success !== true || typeof token !== "string" || !token || !guest) return false;
    signIn(token, guest, vede ?? null);
    showToast("Добро пожаловать, " + guest.nickname, "success");
    console.log("[VerivAuth] Hardware auto-login successful:", guest.nickname);
    return true;
  }

  let running: Promise<void> | null = null;
  let lastRun: Promise<void> = Promise.resolve();

  let provisioned = options.provisioned;

  function startSequence(): Promise<void> {
    if (running) return running;
    running = (async () => {
      try {
        if (provisioned) await provisioned;
        provisioned = undefined;
        const hardwareId = await readHardwareId();
        state.set({ hardwareId });
        const token = store.getItem(TOKEN_KEY) || null;
        if (token) {
          if (await checkToken(token)) return;
          setToken(null);
          state.set({ token: null, guest: null, vede: null, user: null });
        }
        if (hardwareId && (await hardwareSignIn(hardwareId))) return;
        state.set({ view: "login" });
      } catch (error) {
        console.log("[VerivAuth] Init error:", error);
        state.set({ view: "login" });
      } finally {
        running = null;
        state.set({ authInitialized: true });
      }
    })();
    lastRun = running;
    return running;
  }

  // Keep-alive: while a token exists and a server is configured, ping now and every 15 s.
  let keepAlive: unknown = null;
  let keepAliveToken: string | null = null;
  function syncKeepAlive() {
    const token = state.get().token;
    const wanted = token && endpoint.isConfigured() ? token : null;
    if (wanted === keepAliveToken) return;
    if (keepAlive !== null) timers.clearInterval(keepAlive);
    keepAlive = null;
    keepAliveToken = wanted;
    if (!wanted) return;
    const ping = () =>
      void api.users.ping(wanted).then((reply) => {
        if (reply.kind === "network" || reply.kind === "timeout") console.log("[VerivAuth] Ping failed:", reply.error.message);
      });
    ping();
    keepAlive = timers.setInterval(ping, KEEP_ALIVE_INTERVAL_MS);
  }

  const unsubscribeState = state.subscribe((next, previous) => {
    if (next.token !== previous.token) syncKeepAlive();
  });

  let lastServerUrl = serverConfig.get().serverUrl;
  const unsubscribeConfig = serverConfig.subscribe((config) => {
    if (config.serverUrl === lastServerUrl) return;
    lastServerUrl = config.serverUrl;
    syncKeepAlive();
    void startSequence();
  });

  const onUnload = () => {
    const apiBase = endpoint.getApiBase();
    if (tokenRef.current && apiBase) sendLogoutBeacon(sendBeacon, apiBase);
  };
  unloadTarget?.addEventListener("pagehide", onUnload);

  void startSequence();
  syncKeepAlive();

  return {
    state,
    tokenRef,
    started: () => running ?? lastRun,
    async handleLogin(nickname) {
      if (!endpoint.isConfigured()) return { success: false, error: null };
      const trimmed = nickname.trim();
      if (!trimmed) return { success: false, error: null };
      let hardwareId = state.get().hardwareId;
      if (!hardwareId) {
        hardwareId = await readHardwareId();
        state.set({ hardwareId });
      }
      const reply = await api.auth.login(trimmed, hardwareId);
      if (reply.kind !== "answer") {
        console.log("[VerivAuth] Login error:", failureMessage(reply));
        return { success: false, error: "Нет соединения с сервером" };
      }
      const { success, token, guest, vede, error } = reply.data as {
        success?: unknown;
        token?: unknown;
        guest?: Guest;
        vede?: Vede;
        error?: unknown;
      };
      if (!reply.ok || success !== true || typeof token !== "string" || !guest) {
        return { success: false, error: typeof error === "string" ? error : null };
      }
      signIn(token, guest, vede ?? null);
      if (hardwareId) {
        void api.auth.hardwareSave(token, hardwareId).then((saved) => {
          if (saved.kind === "network" || saved.kind === "timeout") console.log("[VerivAuth] Hardware save error:", saved.error);
          else console.log("[VerivAuth] Hardware session saved");
        });
      }
      showToast("Добро пожаловать, " + guest.nickname, "success");
      return { success: true };
    },
    async changeStatus(status) {
      const token = state.get().token;
      if (!token || !endpoint.isConfigured()) return;
      const previous = state.get().userStatus;
      state.set({ userStatus: status });
      const { success } = await api.users.setStatus(token, status);
      if (success) {
        showToast("Статус изменен", "success");
      } else {
        state.set({ userStatus: previous });
        showToast("Не удалось изменить статус", "error");
      }
    },
    async logout() {
      if (endpoint.isConfigured()) await api.auth.logout(state.get().token);
      setToken(null);
      state.set({ token: null, guest: null, vede: null, user: null, view: "login" });
      showToast("Вы вышли", "info");
    },
    setView: (view) => state.set({ view }),
    dispose() {
      unsubscribeState();
      unsubscribeConfig();
      unloadTarget?.removeEventListener("pagehide", onUnload);
      if (keepAlive !== null) timers.clearInterval(keepAlive);
    },
  };
}
