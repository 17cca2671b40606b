import type { Discovery, ServerConfigStore } from "../../foundation/discovery";
import { hasVisibleText } from "../../foundation/displayText";
import type { Session } from "../../foundation/session";
import { createStore, type Store } from "../../foundation/store";
import { TEXTS } from "../texts";

export interface LoginState {
  nickname: string;
  loginError: string;
  signingIn: boolean;
  setupShown: boolean;
  address: string;
  setupError: string;
  busy: boolean;
  searchText: string | null;
  pcName: string;
}

export interface LoginModel {
  state: Store<LoginState>;
  setNickname(text: string): void;
  setAddress(text: string): void;
  showSetup(): void;
  hideSetup(): void;
  search(): Promise<void>;
  connect(): Promise<void>;
  reset(): Promise<void>;
  signIn(): Promise<void>;
  dispose(): void;
}

export interface LoginDeps {
  serverConfig: ServerConfigStore;
  isServerManaged: Discovery["isServerManaged"];
  handleLogin: Session["handleLogin"];
  searchServers: Discovery["searchServers"];
  connectToServer: Discovery["connectToServer"];
  resetServer: Discovery["resetServer"];
  getHostname: Discovery["getHostname"];
  showToast: (message: string) => void;
}

const NICKNAME_MIN_LENGTH = 2;

/**
 * What is wrong with a typed nickname, or null: blank (spaces and invisible characters alone), then too
 * short as typed, counted in characters rather than UTF-16 units.
 */
export function nicknameError(nickname: string): string | null {
  if (!hasVisibleText(nickname)) return TEXTS.enterNickname;
  if (Array.from(nickname).length < NICKNAME_MIN_LENGTH) return TEXTS.nicknameTooShort;
  return null;
}

export function createLoginModel(deps: LoginDeps): LoginModel {
  const state = createStore<LoginState>({
    nickname: "",
    loginError: "",
    signingIn: false,
    setupShown: !deps.serverConfig.get().isConfigured,
    address: "",
    setupError: "",
    busy: false,
    searchText: null,
    pcName: "",
  });

  void deps.getHostname().then(
    (pcName) => state.set({ pcName }),
    () => state.set({ pcName: "PC-1" }),
  );
  const unsubscribe = deps.serverConfig.subscribe((config) => {
    if (!config.isConfigured) state.set({ setupShown: true });
  });

  return {
    state,
    setNickname: (nickname) => state.set({ nickname }),
    setAddress: (address) => state.set({ address }),
    showSetup() {
      if (deps.isServerManaged()) deps.showToast(TEXTS.serverManaged);
      else state.set({ setupShown: true, setupError: "" });
    },
    hideSetup: () => state.set({ setupShown: false }),
    async search() {
      state.set({ setupError: "", busy: true, searchText: TEXTS.searching });
      const result = await deps.searchServers();
      if (result.success) state.set({ setupShown: false, searchText: null });
      else state.set({ setupError: TEXTS.notFound, searchText: null });
      state.set({ busy: false });
    },
    async connect() {
      const address = state.get().address.trim();
      if (!address) {
        state.set({ setupError: TEXTS.enterAddress });
        return;
      }
      state.set({ setupError: "", busy: true });
      const result = await deps.connectToServer(address);
      if (result.success) state.set({ setupShown: false, address: "" });
      else state.set({ setupError: result.error });
      state.set({ busy: false });
    },
    async reset() {
      if (deps.isServerManaged()) {
        deps.showToast(TEXTS.serverManaged);
        state.set({ setupShown: false });
        return;
      }
      await deps.resetServer();
      state.set({ setupShown: true, address: "" });
    },
    async signIn() {
      state.set({ loginError: "", signingIn: true });
      const nickname = state.get().nickname;
      const error = nicknameError(nickname);
      if (error) {
        state.set({ loginError: error, signingIn: false });
        return;
      }
      try {
        const result = await deps.handleLogin(nickname.trim());
        if (!result.success) state.set({ loginError: result.error || TEXTS.loginFailed });
      } finally {
        state.set({ signingIn: false });
      }
    },
    dispose: unsubscribe,
  };
}
