import { afterEach, describe, expect, test, vi } from "vitest";
import type { ServerConfig } from "../../foundation/discovery";
import { createStore } from "../../foundation/store";
import { createLoginModel, nicknameError, type LoginDeps } from "./loginModel";

const configured: ServerConfig = {
  serverUrl: "http://127.0.0.5:3003",
  livekitUrl: "ws://127.0.0.5:7880",
  vedeName: "Клуб",
  isConfigured: true,
};
const unconfigured: ServerConfig = { serverUrl: null, livekitUrl: null, vedeName: null, isConfigured: false };

function setup(overrides: Partial<LoginDeps> = {}, config = configured) {
  const serverConfig = createStore(config);
  const deps: LoginDeps = {
    serverConfig,
    isServerManaged: () => false,
    showToast: vi.fn(),
    handleLogin: vi.fn(async () => ({ success: true as const })),
    searchServers: vi.fn(async () => ({ success: false as const })),
    connectToServer: vi.fn(async () => ({ success: true as const })),
    resetServer: vi.fn(async () => {}),
    getHostname: vi.fn(async () => "club-pc"),
    ...overrides,
  };
  return { model: createLoginModel(deps), deps, serverConfig };
}

afterEach(() => vi.restoreAllMocks());

describe("faces", () => {
  test.each([
    ["no server: setup shown", unconfigured, true],
    ["a server: login form", configured, false],
  ])("%s", async (_, config, setupShown) => {
    const { model } = setup({}, config);
    await Promise.resolve();
    expect(model.state.get()).toMatchObject({ setupShown, pcName: "club-pc" });
  });

  test("the setup shows again when the server stops being configured", () => {
    const { model, serverConfig } = setup();
    serverConfig.set(unconfigured);
    expect(model.state.get().setupShown).toBe(true);
  });
});

describe("the nickname check", () => {
  test.each([
    ["empty", "", "Введите никнейм"],
    ["spaces only", "   ", "Введите никнейм"],
    ["a tab and a line break", "\t\n", "Введите никнейм"],
    ["zero-width characters only", "\u200B\u200D\uFEFF", "Введите никнейм"],
    ["a direction override only", "\u202E\u202E", "Введите никнейм"],
    ["one letter", "a", "Никнейм минимум 2 символа"],
    ["one emoji, two UTF-16 units", "😀", "Никнейм минимум 2 символа"],
    ["two letters", "ab", null],
    ["a letter after a space, as typed", " a", null],
    ["Cyrillic", "Игрок", null],
    ["two emoji", "😀😀", null],
  ])("%s", (_, nickname, error) => {
    expect(nicknameError(nickname)).toBe(error);
  });
});

describe("sign in", () => {
  test.each<[string, string, { success: boolean; error?: string | null } | null, string]>([
    ["spaces only", "   ", null, "Введите никнейм"],
    ["one character", "a", null, "Никнейм минимум 2 символа"],
    ["refused with the server's text", "Игрок", { success: false, error: "Ник занят" }, "Ник занят"],
    ["refused without a text", "Игрок", { success: false, error: null }, "Ошибка входа"],
    ["accepted", " Игрок ", { success: true }, ""],
  ])("%s", async (_, nickname, result, error) => {
    const handleLogin = vi.fn(async () => result as never);
    const { model } = setup({ handleLogin });
    model.setNickname(nickname);
    await model.signIn();
    expect(model.state.get()).toMatchObject({ loginError: error, signingIn: false });
    if (result) expect(handleLogin).toHaveBeenCalledWith(nickname.trim());
    else expect(handleLogin).not.toHaveBeenCalled();
  });

  test("signing in is shown while the request runs", async () => {
    let finish!: (r: { success: true }) => void;
    const { model } = setup({ handleLogin: () => new Promise((resolve) => (finish = resolve)) });
    model.setNickname("Игрок");
    const done = model.signIn();
    expect(model.state.get().signingIn).toBe(true);
    finish({ success: true });
    await done;
    expect(model.state.get().signingIn).toBe(false);
  });
});

describe("server setup", () => {
  test("search: busy with the search text, then hidden on success", async () => {
    let finish!: (r: { success: true; serverUrl: string; livekitUrl: string; vedeName: string }) => void;
    const { model } = setup({ searchServers: () => new Promise((resolve) => (finish = resolve)) }, unconfigured);
    const done = model.search();
    expect(model.state.get()).toMatchObject({ busy: true, searchText: "Поиск сервера в сети...", setupError: "" });
    finish({ success: true, serverUrl: "s", livekitUrl: "l", vedeName: "v" });
    await done;
    expect(model.state.get()).toMatchObject({ busy: false, searchText: null, setupShown: false });
  });

  test("search that finds nothing", async () => {
    const { model } = setup({}, unconfigured);
    await model.search();
    expect(model.state.get()).toMatchObject({
      busy: false,
      setupShown: true,
      setupError: "Сервер не найден. Введите IP вручную.",
    });
  });

  test.each<[string, string, { success: boolean; error?: string }, object]>([
    ["blank address", "   ", { success: true }, { setupError: "Введите IP адрес сервера", setupShown: true }],
    ["connected", " 127.0.0.9 ", { success: true }, { setupError: "", setupShown: false, address: "" }],
    [
      "not answering",
      "127.0.0.9",
      { success: false, error: "Не удалось подключиться к 127.0.0.9" },
      { setupError: "Не удалось подключиться к 127.0.0.9", setupShown: true, address: "127.0.0.9" },
    ],
  ])("connect: %s", async (_, address, result, expected) => {
    const connectToServer = vi.fn(async () => result as never);
    const { model } = setup({ connectToServer }, unconfigured);
    model.setAddress(address);
    await model.connect();
    expect(model.state.get()).toMatchObject({ ...expected, busy: false });
    if (address.trim()) expect(connectToServer).toHaveBeenCalledWith(address.trim());
    else expect(connectToServer).not.toHaveBeenCalled();
  });

  test("a server the club chose for the PC: the shortcut and the reset say so and change nothing", async () => {
    const { model, deps } = setup({ isServerManaged: () => true });
    model.showSetup();
    expect(model.state.get().setupShown).toBe(false);
    await model.reset();
    expect(deps.resetServer).not.toHaveBeenCalled();
    expect(model.state.get().setupShown).toBe(false);
    expect(deps.showToast).toHaveBeenCalledTimes(2);
    expect(deps.showToast).toHaveBeenCalledWith("Сервер задан администратором клуба");
  });

  test("reset: setup shown, address cleared", async () => {
    const { model, deps } = setup();
    model.showSetup();
    model.setAddress("1.2.3.4");
    await model.reset();
    expect(deps.resetServer).toHaveBeenCalled();
    expect(model.state.get()).toMatchObject({ setupShown: true, address: "" });
  });
});
