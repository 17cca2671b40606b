import type { Api } from "./api";
import { shownErrorText, type Reply } from "./api/http";
import { defaultSendBeacon, sendLogoutBeacon, sendTokenLogoutBeacon, type SendBeacon } from "./api/beacon";
import { readGuest, readVede, sameId, type Guest, type PresenceStatus, type Vede } from "./api/wire";
import type { Endpoint } from "./endpoint";
import type { Host } from "./host";
import type { KeyValueStore } from "./storage";
import { createLifetime, ENDED, type Lifetime, type OwnedLifetime } from "./lifetime";
import { runPeriodically } from "./periodic";
import { createStore, type Store } from "./store";
import { TEXTS } from "./texts";
import { realTimers, type Timers } from "./timers";
import type { ShowToast } from "./toast";

export const TOKEN_KEY = "vede_token";
export const KEEP_ALIVE_INTERVAL_MS = 15000;
/** After a check found the session alive (or could not reach the server), further hints wait this long. */
export const LOST_SESSION_CHECK_PAUSE_MS = 10000;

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
  /** Ends the session here at once, tells the server within a few seconds, then shows the login view. */
  logout(): Promise<void>;
  setView(view: View): void;
  /** The lifetime of the signed-in player's session; an ended one while nobody is signed in. */
  lifetime(): Lifetime;
  /** Runs after every session end (sign-out, lost session, another player): what it started must stop. */
  onEnded(listener: () => void): () => void;
  /**
   * The server refused this token (a 401, a refused realtime handshake): check it and, when it is gone,
   * sign in again by the machine identifier or show the login view.
   */
  sessionLost(token: string): Promise<void>;
  dispose(): void;
}

export interface SessionOptions {
  api: Api;
  host: Host;
  store: KeyValueStore;
  endpoint: Endpoint;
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
  const { api, host, store, endpoint, showToast } = options;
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

  // One lifetime per player's session: a renewed token of the same player goes on in it.
  let lifetime: OwnedLifetime | null = storedToken ? createLifetime() : null;
  const endedListeners = new Set<() => void>();
  const endSession = () => {
    const ending = lifetime;
    lifetime = null;
    if (!ending) return;
    ending.end();
    for (const listener of [...endedListeners]) listener();
  };
  const current = () => lifetime ?? ENDED;

  const signIn = (token: string, guest: Guest, vede: Vede | null, patch: Partial<SessionState> = {}) => {
    const { token: previousToken, guest: previousGuest } = state.get();
    const samePlayer = token === previousToken || (previousGuest !== null && sameId(previousGuest.id, guest.id));
    if (!samePlayer) endSession();
    lifetime ??= createLifetime();
    setToken(token);
    state.set({ token, guest, vede, user: userFrom(guest, vede), view: "main", ...patch });
  };

  /** The session is gone: nothing of it may act any more. */
  const dropSession = (patch: Partial<SessionState> = {}) => {
    endSession();
    setToken(null);
    state.set({ token: null, guest: null, vede: null, user: null, ...patch });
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

  /** /auth/me: the guest and club when the token is good, "unreachable" when the server could not say. */
  async function requestTokenCheck(
    token: string,
  ): Promise<{ guest: Guest; vede: Vede | null } | "refused" | "unreachable"> {
    if (!endpoint.isConfigured()) return "refused";
    const reply = await api.auth.me(token);
    if (reply.kind === "network" || reply.kind === "timeout") {
      console.log("[VerivAuth] Token check failed:", reply.error.message);
      return "unreachable";
    }
    if (!reply.ok || reply.kind !== "answer") return "refused";
    const guest = readGuest(reply.data.guest);
    return guest ? { guest, vede: readVede(reply.data.vede) } : "refused";
  }

  async function checkToken(token: string): Promise<boolean> {
    const checked = await requestTokenCheck(token);
    if (typeof checked === "string") return false;
    signIn(token, checked.guest, checked.vede, { userStatus: checked.guest.status ?? "online" });
    return true;
  }

  /** /auth/hardware: the new session when the server signed this machine's player in. */
  async function requestMachineSignIn(
    hardwareId: string,
  ): Promise<{ token: string; guest: Guest; vede: Vede | null } | null> {
    if (!endpoint.isConfigured()) return null;
    const reply = await api.auth.hardware(hardwareId);
    if (reply.kind !== "answer") {
      console.log("[VerivAuth] Hardware auth failed:", failureMessage(reply));
      return null;
    }
    // The status code is not looked at: the body decides.
    const { success, token } = reply.data;
    const guest = readGuest(reply.data.guest);
    if (success !== true || typeof token !== "string" || !token || !guest) return null;
    return { token, guest, vede: readVede(reply.data.vede) };
  }

  function machineSignedIn({ token, guest, vede }: { token: string; guest: Guest; vede: Vede | null }): void {
    signIn(token, guest, vede);
    showToast(TEXTS.welcome(guest.nickname), "success");
    console.log("[VerivAuth] Hardware auto-login successful:", guest.nickname);
  }

  async function hardwareSignIn(hardwareId: string): Promise<boolean> {
    const answer = await requestMachineSignIn(hardwareId);
    if (answer) machineSignedIn(answer);
    return answer !== null;
  }

  let running: Promise<void> | null = null;
  let lastRun: Promise<void> = Promise.resolve();

  let provisioned = options.provisioned;

  function startSequence(): Promise<void> {
    if (running) return running;
    let serverUrl: string | null = null;
    running = (async () => {
      try {
        if (provisioned) await provisioned;
        provisioned = undefined;
        serverUrl = endpoint.getServerUrl();
        const hardwareId = await readHardwareId();
        state.set({ hardwareId });
        const token = store.getItem(TOKEN_KEY) || null;
        if (token) {
          if (await checkToken(token)) return;
          dropSession();
        }
        if (hardwareId && (await hardwareSignIn(hardwareId))) return;
        state.set({ view: "login" });
      } catch (error) {
        console.log("[VerivAuth] Init error:", error);
        state.set({ view: "login" });
      } finally {
        running = null;
        state.set({ authInitialized: true });
        // The server changed while this run was busy with the old one: the new one gets its run now.
        if (endpoint.getServerUrl() !== serverUrl) void startSequence();
      }
    })();
    lastRun = running;
    return running;
  }

  // Keep-alive: while a session with a token runs and a server is configured, ping now and every 15 s.
  let stopKeepAlive: (() => void) | null = null;
  let keepAliveToken: string | null = null;
  function syncKeepAlive() {
    const token = state.get().token;
    const wanted = token && lifetime && endpoint.isConfigured() ? token : null;
    if (wanted === keepAliveToken) return;
    stopKeepAlive?.();
    stopKeepAlive = null;
    keepAliveToken = wanted;
    if (!wanted) return;
    stopKeepAlive = runPeriodically(timers, KEEP_ALIVE_INTERVAL_MS, () =>
      api.users.ping(wanted).then((reply) => {
        if (reply.kind === "network" || reply.kind === "timeout")
          console.log("[VerivAuth] Ping failed:", reply.error.message);
      }),
    );
  }
  endedListeners.add(syncKeepAlive);

  // A session the server no longer knows: checked once, then renewed by the machine or ended.
  let recovering = false;
  let lastKeptAt = -Infinity;
  async function sessionLost(token: string): Promise<void> {
    const session = current();
    if (recovering || running || signingOut || session.ended || token !== state.get().token) return;
    if (timers.now() - lastKeptAt < LOST_SESSION_CHECK_PAUSE_MS) return;
    recovering = true;
    try {
      const checked = await requestTokenCheck(token);
      if (session.ended) return;
      // A good token, or a server that cannot say: the session goes on.
      if (checked !== "refused") {
        lastKeptAt = timers.now();
        return;
      }
      console.log("[VerivAuth] Session refused by the server");
      store.removeItem(TOKEN_KEY);
      const hardwareId = state.get().hardwareId;
      const renewed = hardwareId ? await requestMachineSignIn(hardwareId) : null;
      if (session.ended) return;
      if (renewed) {
        machineSignedIn(renewed);
        return;
      }
      dropSession({ view: "login" });
      showToast(TEXTS.sessionEnded, "info");
    } finally {
      recovering = false;
    }
  }

  let signingOut: Promise<void> | null = null;
  function logout(): Promise<void> {
    signingOut ??= (async () => {
      const token = state.get().token;
      // Voice, sharing and every request of the session stop now, not after the server's answer.
      endSession();
      const apiBase = endpoint.getApiBase();
      const reply = apiBase ? await api.auth.logout(token) : null;
      // A server that did not answer may only be hung: the browser delivers this notice once it can, past
      // our wait, so the session does not outlive the sign-out and hold the nickname.
      if (token && apiBase && (reply?.kind === "timeout" || reply?.kind === "network")) {
        sendTokenLogoutBeacon(sendBeacon, apiBase, token);
      }
      dropSession({ view: "login" });
      showToast(TEXTS.signedOut, "info");
    })().finally(() => (signingOut = null));
    return signingOut;
  }

  const unsubscribeState = state.subscribe((next, previous) => {
    if (next.token !== previous.token) syncKeepAlive();
  });

  const unsubscribeConfig = endpoint.subscribe((address, previous) => {
    if (address.serverUrl === previous.serverUrl) return;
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
        return { success: false, error: TEXTS.noConnection };
      }
      const { success, token } = reply.data;
      const guest = readGuest(reply.data.guest);
      if (!reply.ok || success !== true || typeof token !== "string" || !guest) {
        return { success: false, error: shownErrorText(reply) ?? null };
      }
      signIn(token, guest, readVede(reply.data.vede));
      if (hardwareId) {
        void api.auth.hardwareSave(token, hardwareId).then((saved) => {
          if (saved.kind === "network" || saved.kind === "timeout")
            console.log("[VerivAuth] Hardware save error:", saved.error);
          else console.log("[VerivAuth] Hardware session saved");
        });
      }
      showToast(TEXTS.welcome(guest.nickname), "success");
      return { success: true };
    },
    async changeStatus(status) {
      const token = state.get().token;
      if (!token || !endpoint.isConfigured()) return;
      const previous = state.get().userStatus;
      state.set({ userStatus: status });
      const { success } = await api.users.setStatus(token, status);
      if (success) {
        showToast(TEXTS.statusChanged, "success");
      } else {
        state.set({ userStatus: previous });
        showToast(TEXTS.statusNotChanged, "error");
      }
    },
    logout,
    setView: (view) => state.set({ view }),
    lifetime: current,
    onEnded(listener) {
      endedListeners.add(listener);
      return () => void endedListeners.delete(listener);
    },
    sessionLost,
    dispose() {
      unsubscribeState();
      unsubscribeConfig();
      unloadTarget?.removeEventListener("pagehide", onUnload);
      stopKeepAlive?.();
    },
  };
}
