import { describe, expect, test, vi } from "vitest";
import { createApi } from "./api";
import { createHttp } from "./api/http";
import { createDiscovery } from "./discovery";
import { createEndpoint } from "./endpoint";
import { createHost } from "./host";
import { createSession } from "./session";
import { memoryStore } from "./storage";
import { fakeBridge, fakeFetch, quietFakeTimersEachTest, type FakeAnswer } from "./testing";
import { realTimers } from "./timers";

const BASE = "http://127.0.0.5:3003";
const GUEST = { id: 7, nickname: "Игрок", status: "idle" };
const VEDE = { id: 1, name: "Клуб" };
const SERVER = { serverUrl: BASE, livekitUrl: "ws://127.0.0.5:7880" };

type Routes = Record<string, FakeAnswer | ((attempt: number) => FakeAnswer)>;

function setup({
  routes = {},
  keys = {},
  hardwareId,
}: {
  routes?: Routes;
  keys?: Record<string, string>;
  hardwareId?: string | null;
}) {
  const { fetch, sent } = fakeFetch((url, method, attempt) => {
    const path = url.startsWith(BASE + "/api") ? url.slice((BASE + "/api").length) : url;
    const route = routes[method + " " + path];
    return typeof route === "function" ? route(attempt) : (route ?? { status: 200, body: {} });
  });
  const store = memoryStore(keys);
  const endpoint = createEndpoint(store);
  const http = createHttp(fetch);
  const { bridge } = fakeBridge({
    get_hardware_id: () => {
      if (hardwareId === null) throw "Failed to get hardware identifiers";
      return hardwareId;
    },
  });
  const host = createHost(() => (hardwareId === undefined ? undefined : bridge));
  const discovery = createDiscovery({ endpoint, store, host, http, prefixes: [], localAddress: "127.0.0.5" });
  const showToast = vi.fn();
  const beacons: string[] = [];
  const unloadTarget = new EventTarget() as unknown as Window;
  const session = createSession({
    api: createApi({ http, endpoint, timers: realTimers }),
    host,
    store,
    endpoint,
    showToast,
    sendBeacon: (url) => (beacons.push(url), true),
    unloadTarget,
  });
  const paths = () => sent.map((s) => s.method + " " + s.url.replace(BASE + "/api", ""));
  return { session, store, sent, paths, showToast, discovery, beacons, unloadTarget };
}

quietFakeTimersEachTest();

const signedIn = { success: true, token: "new-token", guest: GUEST, vede: VEDE };

describe("start sequence", () => {
  test.each<
    [
      string,
      { routes?: Routes; keys?: Record<string, string>; hardwareId?: string | null },
      object,
      string[],
      unknown[] | null,
    ]
  >([
    ["first start outside the host: login, nothing sent", { keys: SERVER }, { view: "login", token: null }, [], null],
    [
      "machine sign-in refused: login, no toast",
      { keys: SERVER, hardwareId: "hw1", routes: { "POST /auth/hardware": { status: 404, body: { success: false } } } },
      { view: "login", token: null, hardwareId: "hw1" },
      ["POST /auth/hardware"],
      null,
    ],
    [
      "machine sign-in accepted even with status 401",
      { keys: SERVER, hardwareId: "hw1", routes: { "POST /auth/hardware": { status: 401, body: signedIn } } },
      {
        view: "main",
        token: "new-token",
        user: { id: 7, username: "Игрок", isVedeGuest: true, vedeName: "Клуб" },
        userStatus: "online",
      },
      ["POST /auth/hardware", "POST /users/ping"],
      ["Добро пожаловать, Игрок", "success"],
    ],
    [
      "machine sign-in answering 200 with success false is refused",
      { keys: SERVER, hardwareId: "hw1", routes: { "POST /auth/hardware": { body: { success: false, token: "x" } } } },
      { view: "login", token: null },
      ["POST /auth/hardware"],
      null,
    ],
    [
      "stored valid token: main view, no toast, the guest's status",
      {
        keys: { ...SERVER, vede_token: "old" },
        hardwareId: "hw1",
        routes: { "GET /auth/me": { body: { guest: GUEST, vede: VEDE } } },
      },
      { view: "main", token: "old", userStatus: "idle" },
      ["POST /users/ping", "GET /auth/me"],
      null,
    ],
    [
      "stored token rejected: machine sign-in takes over",
      {
        keys: { ...SERVER, vede_token: "old" },
        hardwareId: "hw1",
        routes: { "GET /auth/me": { status: 401, body: {} }, "POST /auth/hardware": { body: signedIn } },
      },
      { view: "main", token: "new-token" },
      ["POST /users/ping", "GET /auth/me", "POST /auth/hardware", "POST /users/ping"],
      ["Добро пожаловать, Игрок", "success"],
    ],
    [
      "stored token answered with a malformed guest: discarded like a refused one",
      {
        keys: { ...SERVER, vede_token: "old" },
        hardwareId: "hw1",
        routes: {
          "GET /auth/me": { body: { guest: { id: 7, nickname: 7 }, vede: VEDE } },
          "POST /auth/hardware": { body: { ...signedIn, guest: { nickname: "Игрок" } } },
        },
      },
      { view: "login", token: null, guest: null, user: null },
      ["POST /users/ping", "GET /auth/me", "POST /auth/hardware"],
      null,
    ],
    [
      "stored token without a configured server: discarded, nothing sent",
      { keys: { vede_token: "old" }, hardwareId: "hw1" },
      { view: "login", token: null },
      [],
      null,
    ],
    [
      "machine identifier unavailable: logged, no machine sign-in",
      { keys: SERVER, hardwareId: null },
      { view: "login", hardwareId: null },
      [],
      null,
    ],
  ])("%s", async (_, options, expected, requests, toast) => {
    const { session, paths, showToast, store } = setup(options);
    expect(session.state.get().authInitialized).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(session.state.get()).toMatchObject({ ...expected, authInitialized: true });
    expect(paths()).toEqual(requests);
    expect(store.getItem("vede_token")).toBe((expected as { token?: string | null }).token ?? null);
    if (toast) expect(showToast).toHaveBeenCalledWith(...toast);
    else expect(showToast).not.toHaveBeenCalled();
  });

  test("stored token while the server is down: token removed, login after two 5 s limits", async () => {
    const { session, store } = setup({
      keys: { ...SERVER, vede_token: "old" },
      hardwareId: "hw1",
      routes: {
        "GET /auth/me": { hang: true },
        "POST /auth/hardware": { hang: true },
        "POST /users/ping": { hang: true },
      },
    });
    await vi.advanceTimersByTimeAsync(9999);
    expect(session.state.get().authInitialized).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(session.state.get()).toMatchObject({ authInitialized: true, view: "login", token: null });
    expect(store.getItem("vede_token")).toBeNull();
    expect(console.log).toHaveBeenCalledWith("[VerivAuth] Token check failed:", "Request timed out after 5000 ms");
    expect(console.log).toHaveBeenCalledWith("[VerivAuth] Hardware auth failed:", "Request timed out after 5000 ms");
  });

  test("a server change runs the sequence again: machine sign-in on the new server", async () => {
    const { session, paths, discovery } = setup({
      keys: SERVER,
      hardwareId: "hw1",
      routes: {
        "POST /auth/hardware": { body: { success: false } },
        "GET http://127.0.0.6:3003/info": { body: { name: "Другой" } },
        "POST http://127.0.0.6:3003/api/auth/hardware": { body: signedIn },
      },
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(session.state.get().view).toBe("login");
    await discovery.connectToServer("127.0.0.6");
    await vi.advanceTimersByTimeAsync(0);
    expect(paths().filter((p) => p.endsWith("/auth/hardware"))).toHaveLength(2);
    expect(session.state.get()).toMatchObject({ view: "main", token: "new-token" });
  });

  test("a server change while a run is in progress: no second run alongside, the new server's run follows it", async () => {
    const { session, paths, discovery } = setup({
      keys: SERVER,
      hardwareId: "hw1",
      routes: {
        "POST /auth/hardware": { hang: true },
        "GET http://127.0.0.6:3003/info": { body: {} },
        "POST http://127.0.0.6:3003/api/auth/hardware": { body: signedIn },
      },
    });
    await vi.advanceTimersByTimeAsync(0);
    await discovery.connectToServer("127.0.0.6");
    await vi.advanceTimersByTimeAsync(4999);
    expect(paths().filter((p) => p.endsWith("/auth/hardware"))).toEqual(["POST /auth/hardware"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(paths().filter((p) => p.endsWith("/auth/hardware"))).toEqual([
      "POST /auth/hardware",
      "POST http://127.0.0.6:3003/api/auth/hardware",
    ]);
    expect(session.state.get()).toMatchObject({ authInitialized: true, view: "main", token: "new-token" });
  });
});

test("the first run waits for the provisioning file and then uses the server it names", async () => {
  let provision!: () => void;
  const provisioned = new Promise<void>((resolve) => (provision = resolve));
  const { fetch, sent } = fakeFetch((url) =>
    url === "http://127.0.0.6:3003/api/auth/hardware" ? { body: signedIn } : { status: 404, body: {} },
  );
  const store = memoryStore();
  const endpoint = createEndpoint(store);
  const http = createHttp(fetch);
  const { bridge } = fakeBridge({ get_hardware_id: () => "hw1" });
  const host = createHost(() => bridge);
  const session = createSession({
    api: createApi({ http, endpoint, timers: realTimers }),
    host,
    store,
    endpoint,
    provisioned,
    showToast: vi.fn(),
    unloadTarget: null,
  });
  await vi.advanceTimersByTimeAsync(1000);
  expect(session.state.get().authInitialized).toBe(false);
  endpoint.setServer("http://127.0.0.6:3003", "ws://127.0.0.6:7880");
  provision();
  await vi.advanceTimersByTimeAsync(0);
  expect(session.state.get()).toMatchObject({ authInitialized: true, view: "main" });
  expect(sent.map((s) => s.url)).toEqual([
    "http://127.0.0.6:3003/api/auth/hardware",
    "http://127.0.0.6:3003/api/users/ping",
  ]);
});

describe("nickname sign-in", () => {
  test.each<[string, string | undefined, FakeAnswer, object, string[]]>([
    [
      "with a machine identifier: save after login",
      "hw1",
      { body: signedIn },
      { success: true },
      ["POST /auth/login", "POST /users/ping", "POST /auth/hardware/save"],
    ],
    [
      "without one: hardware_id null and no save",
      undefined,
      { body: signedIn },
      { success: true },
      ["POST /auth/login", "POST /users/ping"],
    ],
    [
      "refused with a text",
      undefined,
      { status: 400, body: { success: false, error: "Ник занят" } },
      { success: false, error: "Ник занят" },
      ["POST /auth/login"],
    ],
    [
      "refused without a text",
      undefined,
      { status: 400, body: {} },
      { success: false, error: null },
      ["POST /auth/login"],
    ],
    [
      "success status but success false",
      undefined,
      { body: { success: false } },
      { success: false, error: null },
      ["POST /auth/login"],
    ],
    [
      "unreachable",
      undefined,
      { fail: true },
      { success: false, error: "Нет соединения с сервером" },
      ["POST /auth/login"],
    ],
    [
      "unreadable answer",
      undefined,
      { text: "oops" },
      { success: false, error: "Нет соединения с сервером" },
      ["POST /auth/login"],
    ],
    [
      "accepted but the guest has no usable id",
      undefined,
      { body: { ...signedIn, guest: { id: null, nickname: "Игрок" } } },
      { success: false, error: null },
      ["POST /auth/login"],
    ],
    [
      "accepted but the nickname is not a text",
      undefined,
      { body: { ...signedIn, guest: { id: 7, nickname: { x: 1 } } } },
      { success: false, error: null },
      ["POST /auth/login"],
    ],
  ])("%s", async (_, hardwareId, answer, expected, requests) => {
    const routes: Routes = { "POST /auth/login": answer, "POST /auth/hardware": { body: { success: false } } };
    const { session, sent, paths, showToast } = setup({ keys: SERVER, hardwareId, routes });
    await vi.advanceTimersByTimeAsync(0);
    sent.length = 0;
    expect(await session.handleLogin("  Игрок ")).toEqual(expected);
    await vi.advanceTimersByTimeAsync(0);
    expect(paths()).toEqual(requests);
    expect(sent[0].body).toEqual({ nickname: "Игрок", hardware_id: hardwareId ?? null });
    if ((expected as { success: boolean }).success) {
      expect(showToast).toHaveBeenCalledWith("Добро пожаловать, Игрок", "success");
      expect(session.state.get()).toMatchObject({ view: "main", token: "new-token", userStatus: "online" });
    } else {
      expect(showToast).not.toHaveBeenCalled();
    }
  });

  test.each([
    ["no configured server", {}, "Игрок"],
    ["a blank nickname", SERVER, "   "],
  ])("fails at once with %s", async (_, keys, nickname) => {
    const { session, sent } = setup({ keys });
    await vi.advanceTimersByTimeAsync(0);
    expect(await session.handleLogin(nickname)).toEqual({ success: false, error: null });
    expect(sent).toHaveLength(0);
  });
});

describe("signed-in operations", () => {
  const signedInSetup = (routes: Routes = {}) =>
    setup({
      keys: { ...SERVER, vede_token: "old" },
      routes: { "GET /auth/me": { body: { guest: GUEST, vede: VEDE } }, ...routes },
    });

  test("status change 500, 500, 200: shown at once, one toast, the new status stays", async () => {
    const answers = [{ status: 500 }, { status: 500 }, { status: 200 }];
    const { session, showToast } = signedInSetup({ "POST /users/status": (attempt) => answers[attempt - 1] });
    await vi.advanceTimersByTimeAsync(0);
    const done = session.changeStatus("dnd");
    expect(session.state.get().userStatus).toBe("dnd");
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(showToast.mock.calls).toEqual([["Статус изменен", "success"]]);
    expect(session.state.get().userStatus).toBe("dnd");
  });

  test("status change failing three times restores the previous status", async () => {
    const { session, showToast } = signedInSetup({ "POST /users/status": { status: 500 } });
    await vi.advanceTimersByTimeAsync(0);
    const done = session.changeStatus("invisible");
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(showToast.mock.calls).toEqual([["Не удалось изменить статус", "error"]]);
    expect(session.state.get().userStatus).toBe("idle");
  });

  test("keep-alive: a ping now and every 15000 ms, none after sign-out", async () => {
    const { session, paths } = signedInSetup();
    await vi.advanceTimersByTimeAsync(0);
    const pings = () => paths().filter((p) => p === "POST /users/ping").length;
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(15000 * 2);
    expect(pings()).toBe(3);
    await session.logout();
    await vi.advanceTimersByTimeAsync(15000 * 2);
    expect(pings()).toBe(3);
  });

  test("sign-out while the server is unreachable still ends on the login view", async () => {
    const { session, showToast, store, sent } = signedInSetup({ "POST /auth/logout": { fail: true } });
    await vi.advanceTimersByTimeAsync(0);
    await session.logout();
    expect(sent.find((s) => s.url.endsWith("/auth/logout"))?.headers).toEqual({ Authorization: "Bearer old" });
    expect(session.state.get()).toMatchObject({
      view: "login",
      token: null,
      user: null,
      guest: null,
      userStatus: "idle",
    });
    expect(store.getItem("vede_token")).toBeNull();
    expect(showToast).toHaveBeenCalledWith("Вы вышли", "info");
  });

  test("unload sends the /auth/logout notice only while a token exists", async () => {
    const { session, beacons, unloadTarget } = signedInSetup();
    await vi.advanceTimersByTimeAsync(0);
    unloadTarget.dispatchEvent(new Event("pagehide"));
    expect(beacons).toEqual([BASE + "/api/auth/logout"]);
    await session.logout();
    unloadTarget.dispatchEvent(new Event("pagehide"));
    expect(beacons).toHaveLength(1);
  });

  test("the token is never written to the console", async () => {
    const { session } = signedInSetup({ "POST /users/ping": { fail: true } });
    await vi.advanceTimersByTimeAsync(0);
    await session.logout();
    expect(JSON.stringify(vi.mocked(console.log).mock.calls)).not.toContain("old");
  });
});

describe("a session the server no longer knows", () => {
  const OTHER = { id: 9, nickname: "Другой" };
  const machineSignIn = (guest: object): FakeAnswer => ({
    body: { success: true, token: "renewed", guest, vede: VEDE },
  });
  const lostSetup = (routes: Routes, hardwareId?: string) =>
    setup({
      keys: { ...SERVER, vede_token: "old" },
      hardwareId,
      // The first check is the start sequence's; the later ones answer as the case says.
      routes: {
        ...routes,
        "GET /auth/me": (attempt) =>
          attempt === 1 ? { body: { guest: GUEST, vede: VEDE } } : (routes["GET /auth/me"] as FakeAnswer),
      },
    });

  test.each<[string, Routes, string | undefined, object, boolean, unknown[] | null]>([
    [
      "a token the server still takes: nothing changes",
      { "GET /auth/me": { body: { guest: GUEST } } },
      "hw1",
      { view: "main", token: "old" },
      false,
      null,
    ],
    [
      "a server that cannot say: nothing changes",
      { "GET /auth/me": { fail: true } },
      "hw1",
      { view: "main", token: "old" },
      false,
      null,
    ],
    [
      "refused, the PC bound to the same player: signed in again, the session goes on",
      { "GET /auth/me": { status: 401, body: {} }, "POST /auth/hardware": machineSignIn(GUEST) },
      "hw1",
      { view: "main", token: "renewed", user: { id: 7 } },
      false,
      ["Добро пожаловать, Игрок", "success"],
    ],
    [
      "refused, the PC bound to another player: the old session ends, the other one begins",
      { "GET /auth/me": { status: 401, body: {} }, "POST /auth/hardware": machineSignIn(OTHER) },
      "hw1",
      { view: "main", token: "renewed", user: { id: 9 } },
      true,
      ["Добро пожаловать, Другой", "success"],
    ],
    [
      "refused, no machine sign-in: the login view with a notice",
      { "GET /auth/me": { status: 401, body: {} }, "POST /auth/hardware": { status: 404, body: { success: false } } },
      "hw1",
      { view: "login", token: null, user: null },
      true,
      ["Сессия завершена. Войдите снова", "info"],
    ],
    [
      "refused outside the host: the login view with a notice",
      { "GET /auth/me": { status: 401, body: {} } },
      undefined,
      { view: "login", token: null, user: null },
      true,
      ["Сессия завершена. Войдите снова", "info"],
    ],
  ])("%s", async (_, routes, hardwareId, expected, ends, toast) => {
    const { session, showToast, store } = lostSetup(routes, hardwareId);
    await vi.advanceTimersByTimeAsync(0);
    const lifetime = session.lifetime();
    const ended = vi.fn();
    session.onEnded(ended);
    await session.sessionLost("old");
    expect(session.state.get()).toMatchObject(expected);
    expect(store.getItem("vede_token")).toBe((expected as { token: string | null }).token);
    expect(lifetime.ended).toBe(ends);
    expect(ended).toHaveBeenCalledTimes(ends ? 1 : 0);
    expect(session.lifetime().ended).toBe((expected as { token: string | null }).token === null);
    if (toast) expect(showToast).toHaveBeenLastCalledWith(...toast);
    else expect(showToast).not.toHaveBeenCalled();
  });

  test("hints about an old token, hints during a check and hints soon after a kept session send nothing", async () => {
    const { session, paths } = lostSetup({ "GET /auth/me": { body: { guest: GUEST } } }, "hw1");
    await vi.advanceTimersByTimeAsync(0);
    const checks = () => paths().filter((p) => p === "GET /auth/me").length;
    await session.sessionLost("stale");
    expect(checks()).toBe(1);
    await Promise.all([session.sessionLost("old"), session.sessionLost("old")]);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(9999);
    await session.sessionLost("old");
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    await session.sessionLost("old");
    expect(checks()).toBe(3);
  });

  test("signing out during the check: the late answer signs nobody in", async () => {
    const { session, paths } = lostSetup(
      { "GET /auth/me": { hang: true }, "POST /auth/hardware": machineSignIn(GUEST) },
      "hw1",
    );
    await vi.advanceTimersByTimeAsync(0);
    const lost = session.sessionLost("old");
    const out = session.logout();
    await vi.advanceTimersByTimeAsync(5000);
    await Promise.all([out, lost]);
    expect(session.state.get()).toMatchObject({ view: "login", token: null });
    expect(paths()).not.toContain("POST /auth/hardware");
  });
});

describe("sign-out against a server that hangs", () => {
  test("the session ends at once, the view follows within 3 s, a second click sends nothing more", async () => {
    const { session, paths, showToast } = setup({
      keys: { ...SERVER, vede_token: "old" },
      routes: { "GET /auth/me": { body: { guest: GUEST, vede: VEDE } }, "POST /auth/logout": { hang: true } },
    });
    await vi.advanceTimersByTimeAsync(0);
    const lifetime = session.lifetime();
    const first = session.logout();
    const second = session.logout();
    expect(lifetime.ended).toBe(true);
    await vi.advanceTimersByTimeAsync(2999);
    expect(session.state.get().view).toBe("main");
    await vi.advanceTimersByTimeAsync(1);
    await Promise.all([first, second]);
    expect(session.state.get()).toMatchObject({ view: "login", token: null });
    expect(paths().filter((p) => p === "POST /auth/logout")).toHaveLength(1);
    expect(showToast.mock.calls).toEqual([["Вы вышли", "info"]]);
  });

  test.each<[string, FakeAnswer, string[]]>([
    ["hangs past the wait", { hang: true }, [BASE + "/api/logout"]],
    ["cannot be reached", { fail: true }, [BASE + "/api/logout"]],
    ["answers", { body: { success: true } }, []],
    ["answers with an error", { status: 500, body: {} }, []],
  ])(
    "a sign-out notice the server %s: the browser is left to deliver it with the token only when it got no answer",
    async (_, answer, sentAfter) => {
      const { session, beacons } = setup({
        keys: { ...SERVER, vede_token: "old" },
        routes: { "GET /auth/me": { body: { guest: GUEST, vede: VEDE } }, "POST /auth/logout": answer },
      });
      await vi.advanceTimersByTimeAsync(0);
      const out = session.logout();
      await vi.advanceTimersByTimeAsync(3000);
      await out;
      expect(beacons).toEqual(sentAfter);
      expect(session.state.get()).toMatchObject({ view: "login", token: null });
    },
  );
});
