import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createEndpoint } from "../endpoint";
import { memoryStore } from "../storage";
import { fakeFetch, type FakeAnswer } from "../testing";
import { realTimers } from "../timers";
import { sendLogoutBeacon, sendTokenLogoutBeacon } from "./beacon";
import { NOTICE_MAX_LENGTH } from "../displayText";
import { createHttp, DEFAULT_TIMEOUT_MS, MAX_ANSWER_BYTES, shownErrorText } from "./http";
import { createApi, type Api } from "./index";

const BASE = "http://127.0.0.5:3003";

function setup(route: (path: string, attempt: number) => FakeAnswer | undefined) {
  const { fetch, sent } = fakeFetch((url, _method, attempt) => route(url.slice((BASE + "/api").length), attempt));
  const endpoint = createEndpoint(memoryStore({ serverUrl: BASE, livekitUrl: "ws://127.0.0.5:7880" }));
  const api = createApi({ http: createHttp(fetch), endpoint, timers: realTimers });
  return { api, sent };
}

beforeEach(() => vi.spyOn(console, "log").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("requests: path, method, headers and body", () => {
  const TOKEN = "tok-1";
  test.each<[string, (api: Api) => Promise<unknown>, string, string, boolean, unknown]>([
    ["login", (a) => a.auth.login("Ник", null), "POST", "/auth/login", false, { nickname: "Ник", hardware_id: null }],
    ["token check", (a) => a.auth.me(TOKEN), "GET", "/auth/me", true, undefined],
    ["machine sign-in", (a) => a.auth.hardware("abcd"), "POST", "/auth/hardware", false, { hardware_id: "abcd" }],
    [
      "machine save",
      (a) => a.auth.hardwareSave(TOKEN, "abcd"),
      "POST",
      "/auth/hardware/save",
      true,
      { hardware_id: "abcd" },
    ],
    ["sign-out", (a) => a.auth.logout(TOKEN), "POST", "/auth/logout", true, undefined],
    ["keep-alive", (a) => a.users.ping(TOKEN), "POST", "/users/ping", true, undefined],
    ["members", (a) => a.clubs.members(TOKEN), "GET", "/clubs/members", true, undefined],
    ["online", (a) => a.clubs.online(TOKEN), "GET", "/clubs/online", true, undefined],
    [
      "kick",
      (a) => a.livekit.kick(TOKEN, "7", "vede-room-3"),
      "POST",
      "/livekit/kick",
      true,
      { identity: "7", room: "vede-room-3" },
    ],
    [
      "mute",
      (a) => a.livekit.mute(TOKEN, "7", "vede-room-3"),
      "POST",
      "/livekit/mute",
      true,
      { identity: "7", room: "vede-room-3" },
    ],
    [
      "clear bans",
      (a) => a.livekit.clearBans(TOKEN, "vede-room-3"),
      "POST",
      "/livekit/clear-bans",
      true,
      { room: "vede-room-3" },
    ],
    ["own game room", (a) => a.gamerooms.my(TOKEN), "GET", "/gamerooms/my", true, undefined],
    ["close game room", (a) => a.gamerooms.close(TOKEN, 12), "DELETE", "/gamerooms/12", true, undefined],
    ["game room status", (a) => a.gamerooms.status(12), "GET", "/gamerooms/12/status", false, undefined],
    [
      "status by room",
      (a) => a.gamerooms.statusByRoom("game-x_1"),
      "GET",
      "/gamerooms/by-room/game-x_1/status",
      false,
      undefined,
    ],
    [
      "private room status",
      (a) => a.gamerooms.privateRoomStatus("private-AB12"),
      "GET",
      "/private-room/status/private-AB12",
      false,
      undefined,
    ],
    [
      "post list (scope not encoded)",
      (a) => a.lfg.list(TOKEN, "all_clubs"),
      "GET",
      "/lfg?scope=all_clubs",
      true,
      undefined,
    ],
    ["post list default scope", (a) => a.lfg.list(TOKEN), "GET", "/lfg?scope=my_vede", true, undefined],
    ["close post", (a) => a.lfg.close(TOKEN, 4), "DELETE", "/lfg/4", true, undefined],
    ["join post", (a) => a.lfg.join(TOKEN, 4, null), "POST", "/lfg/4/join", true, { password: null }],
  ])("%s", async (_, call, method, path, withToken, body) => {
    const { api, sent } = setup(() => ({ body: { token: "lk" } }));
    await call(api);
    expect(sent[0].method).toBe(method);
    expect(sent[0].url).toBe(BASE + "/api" + path);
    const expectedHeaders: Record<string, string> = {};
    if (withToken) expectedHeaders.Authorization = "Bearer " + TOKEN;
    if (body !== undefined) expectedHeaders["Content-Type"] = "application/json";
    expect(sent[0].headers).toEqual(expectedHeaders);
    expect(sent[0].body).toEqual(body);
  });

  test("without a configured server nothing is sent and the reply is a network failure", async () => {
    const { fetch, sent } = fakeFetch(() => ({ body: {} }));
    const api = createApi({ http: createHttp(fetch), endpoint: createEndpoint(memoryStore()), timers: realTimers });
    expect((await api.auth.me("t")).kind).toBe("network");
    expect(sent).toHaveLength(0);
  });
});

describe("replies tell apart a refusal, a network failure, an abort and an unreadable body", () => {
  test.each<[string, FakeAnswer, string]>([
    ["a refusal", { status: 401, body: { error: "Нет" } }, "answer"],
    ["a connection failure", { fail: true }, "network"],
    ["a body that is not JSON", { status: 200, text: "<html>" }, "unreadable"],
  ])("%s", async (_, answer, kind) => {
    const { api } = setup(() => answer);
    expect((await api.auth.login("a", null)).kind).toBe(kind);
  });

  test.each<[string, (api: Api) => Promise<{ kind: string }>, number]>([
    ["/auth/me aborts after 5000 ms", (a) => a.auth.me("t"), 5000],
    ["/auth/hardware aborts after 5000 ms", (a) => a.auth.hardware("h"), 5000],
    ["sign-out gives up after 3000 ms", (a) => a.auth.logout("t"), 3000],
    ["/auth/login has the default limit", (a) => a.auth.login("n", null), DEFAULT_TIMEOUT_MS],
    ["the member list has the default limit", (a) => a.clubs.members("t"), DEFAULT_TIMEOUT_MS],
  ])("%s", async (_, call, limit) => {
    vi.useFakeTimers();
    const { api } = setup(() => ({ hang: true }));
    let kind: string | undefined;
    void call(api).then((r) => (kind = r.kind));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(kind).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(kind).toBe("timeout");
  });

  test("the limit covers the body: a head followed by nothing is a timeout too", async () => {
    vi.useFakeTimers();
    const { api } = setup(() => ({ stallBody: true, body: { guest: {} } }));
    let kind: string | undefined;
    void api.auth.me("t").then((r) => (kind = r.kind));
    await vi.advanceTimersByTimeAsync(4999);
    expect(kind).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(kind).toBe("timeout");
  });
});

describe("requests belong to the session that sent them", () => {
  function sessionSetup(route: (path: string) => FakeAnswer) {
    const { fetch, sent } = fakeFetch((url) => route(url.slice((BASE + "/api").length)));
    const endpoint = createEndpoint(memoryStore({ serverUrl: BASE, livekitUrl: "ws://127.0.0.5:7880" }));
    const session = new AbortController();
    const refused: string[] = [];
    const api = createApi({
      http: createHttp(fetch),
      endpoint,
      timers: realTimers,
      sessionSignal: () => session.signal,
      onUnauthorized: (token) => refused.push(token),
    });
    return { api, sent, session, refused };
  }

  test("ending the session cancels its requests and its voice-token attempts, not the sign-out notice", async () => {
    vi.useFakeTimers();
    const { api, sent, session } = sessionSetup((path) => (path === "/auth/logout" ? { body: {} } : { hang: true }));
    const members = api.clubs.members("t");
    const token = api.livekit.token("t", "vede-room-1");
    session.abort();
    await vi.advanceTimersByTimeAsync(5000);
    expect((await members).kind).toBe("network");
    expect(await token).toEqual({ success: false, error: "network" });
    expect(sent.map((s) => s.url)).toEqual([BASE + "/api/clubs/members", BASE + "/api/livekit/token"]);
    expect((await api.auth.logout("t")).kind).toBe("answer");
  });

  test("a 401 to an authenticated request is reported with its token; one without a token is not", async () => {
    const { api, refused } = sessionSetup(() => ({ status: 401, body: { error: "Не авторизован" } }));
    await api.clubs.members("old");
    await api.gamerooms.status(3);
    await api.auth.login("n", null);
    expect(refused).toEqual(["old"]);
  });
});

describe("the body cap", () => {
  test.each<[string, number, string]>([
    ["a body within the cap is read", 100, "answer"],
    ["a longer one is not read to its end", 10, "unreadable"],
  ])("%s", async (_, maxBodyBytes, kind) => {
    const { fetch } = fakeFetch(() => ({ body: { name: "Клуб на углу" } }));
    const reply = await createHttp(fetch).request("GET", BASE + "/info", { maxBodyBytes });
    expect(reply.kind).toBe(kind);
  });

  test.each<[string, number, string, number]>([
    ["a list just under 2 MB is read", MAX_ANSWER_BYTES - 1000, "answer", 0],
    ["one past 2 MB is not, and the log says why", MAX_ANSWER_BYTES + 1, "unreadable", 1],
  ])("every answer is capped: %s", async (_, size, kind, logged) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const padding = "x".repeat(size - JSON.stringify({ members: [""] }).length);
    const { fetch } = fakeFetch(() => ({ body: { members: [padding] } }));
    const reply = await createHttp(fetch).request("GET", BASE + "/api/clubs/members");
    expect(reply.kind).toBe(kind);
    expect(
      log.mock.calls.filter(([line]) => String(line).startsWith("[Vede] Answer longer than 2097152 bytes")),
    ).toHaveLength(logged);
  });
});

describe("a server's refusal as the player is shown it", () => {
  const refusal = (error: unknown) => ({ kind: "answer", ok: false, status: 403, data: { error } }) as const;
  test.each<[string, unknown, string | undefined]>([
    ["a sentence, unchanged", "Ник занят", "Ник занят"],
    ["a page of text, cut", "Ошибка ".repeat(300), "Ошибка ".repeat(300).slice(0, NOTICE_MAX_LENGTH - 1) + "…"],
    ["controls and overrides, made visible", "Нет\u202E\u0007", "Нет\uFFFD\uFFFD"],
    ["right-to-left words, isolated", "אסור", "\u2068אסור\u2069"],
    ["no text", 42, undefined],
  ])("%s", (_, error, shown) => {
    expect(shownErrorText(refusal(error))).toBe(shown);
  });

  test("a long ban is still told apart by its words, and shown cut", async () => {
    const error = "x".repeat(1000) + " Вход в комнату запрещён";
    const { api } = setup(() => ({ status: 403, body: { error } }));
    const result = await api.livekit.token("t", "vede-room-1");
    expect(result).toMatchObject({ success: false, error: "banned" });
    expect(result.success === false && Array.from(result.message ?? "")).toHaveLength(NOTICE_MAX_LENGTH);
  });
});

describe("voice token classification and retries", () => {
  test.each<[string, FakeAnswer[], object, number]>([
    ["success", [{ body: { token: "lk" } }], { success: true, token: "lk" }, 1],
    [
      "500, 500, 200: success on the third attempt",
      [{ status: 500 }, { status: 500 }, { body: { token: "lk" } }],
      { success: true, token: "lk" },
      3,
    ],
    [
      "403 do not disturb",
      [{ status: 403, body: { error: "Пользователь в режиме Не беспокоить" } }],
      { success: false, error: "dnd" },
      1,
    ],
    [
      "403 banned, no further attempts",
      [{ status: 403, body: { error: "Вход в комнату запрещён" } }],
      { success: false, error: "banned", message: "Вход в комнату запрещён" },
      1,
    ],
    [
      "other 403",
      [{ status: 403, body: { error: "Нельзя" } }],
      { success: false, error: "forbidden", message: "Нельзя" },
      1,
    ],
    ["404", [{ status: 404, body: {} }], { success: false, error: "not_found" }, 1],
    ["500 three times", [{ status: 500 }, { status: 502 }, { status: 500 }], { success: false, error: "failed" }, 3],
    [
      "network failure three times",
      [{ fail: true }, { fail: true }, { fail: true }],
      { success: false, error: "network" },
      3,
    ],
    [
      "500 then network failure on the last attempt",
      [{ status: 500 }, { status: 500 }, { fail: true }],
      { success: false, error: "network" },
      3,
    ],
  ])("%s", async (_, answers, expected, attempts) => {
    vi.useFakeTimers();
    const { api, sent } = setup((_path, attempt) => answers[attempt - 1]);
    let result: unknown;
    void api.livekit.token("t", "vede-room-1").then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(0);
    if (attempts > 1) {
      await vi.advanceTimersByTimeAsync(999);
      expect(sent).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1001);
    }
    expect(result).toEqual(expected);
    expect(sent).toHaveLength(attempts);
    expect(sent[0].body).toEqual({ room: "vede-room-1" });
  });

  test("for a new game room every non-success status is tried again", async () => {
    vi.useFakeTimers();
    const answers = [{ status: 404 }, { status: 403, body: { error: "запрещён" } }, { body: { token: "lk" } }];
    const { api, sent } = setup((_p, attempt) => answers[attempt - 1]);
    const result = api.livekit.token("t", "game-1", { refusalsFinal: false });
    await vi.advanceTimersByTimeAsync(2000);
    expect(await result).toMatchObject({ success: true, token: "lk" });
    expect(sent).toHaveLength(3);
  });

  test("tells which attempts got no answer", async () => {
    vi.useFakeTimers();
    const answers = [{ fail: true }, { status: 500 }, { fail: true }];
    const { api } = setup((_p, attempt) => answers[attempt - 1]);
    const failed: Array<[number, string]> = [];
    const result = api.livekit.token("t", "game-1", {
      refusalsFinal: false,
      onNetworkFailure: (attempt, error) => failed.push([attempt, error.message]),
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(await result).toEqual({ success: false, error: "network" });
    expect(failed).toEqual([
      [1, "Failed to fetch"],
      [3, "Failed to fetch"],
    ]);
  });
});

describe("status change attempts", () => {
  test.each<[string, FakeAnswer[], boolean, number]>([
    ["500, 500, 200", [{ status: 500 }, { status: 500 }, { status: 200 }], true, 3],
    ["network failure then 200", [{ fail: true }, { status: 200 }], true, 2],
    ["three failures", [{ status: 500 }, { fail: true }, { status: 400 }], false, 3],
  ])("%s", async (_, answers, success, attempts) => {
    vi.useFakeTimers();
    const { api, sent } = setup((_p, attempt) => answers[attempt - 1]);
    const result = api.users.setStatus("t", "dnd");
    await vi.advanceTimersByTimeAsync(499);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(501);
    expect(await result).toEqual({ success });
    expect(sent).toHaveLength(attempts);
    expect(sent[0].body).toEqual({ status: "dnd" });
  });
});

describe("post creation", () => {
  test("unset fields take their defaults; an empty password is sent as null", async () => {
    const { api, sent } = setup(() => ({ body: {} }));
    await api.lfg.create("t", { game: "Tarkov", password: "" });
    expect(sent[0].body).toEqual({
      game: "Tarkov",
      map: "",
      team_size: 10,
      description: null,
      visibility: "my_vede",
      manual_close: false,
      password: null,
    });
  });

  test.each<[string, FakeAnswer[], number, string]>([
    ["a refusal ends the attempts", [{ status: 400, body: { error: "Плохо" } }], 1, "answer"],
    ["network failures are tried again", [{ fail: true }, { fail: true }, { body: {} }], 3, "answer"],
    ["three network failures", [{ fail: true }, { fail: true }, { fail: true }], 3, "network"],
  ])("%s", async (_, answers, attempts, kind) => {
    vi.useFakeTimers();
    const { api, sent } = setup((_p, attempt) => answers[attempt - 1]);
    const result = api.lfg.create("t", { game: "CS2" });
    await vi.advanceTimersByTimeAsync(2000);
    expect((await result).kind).toBe(kind);
    expect(sent).toHaveLength(attempts);
    const failures = answers.slice(0, attempts).filter((a) => a.fail).length;
    expect(vi.mocked(console.log).mock.calls.map((c) => c[0])).toEqual(
      Array.from({ length: failures }, (_, i) => "[Vede LFG] Create attempt " + (i + 1) + " failed:"),
    );
  });
});

describe("unload notices", () => {
  test("both carry JSON bodies and no headers, declared as text so the engine sends them without a preflight", async () => {
    const sent: Array<{ url: string; type: string; body: unknown }> = [];
    const beacon = (url: string, body: Blob) => {
      sent.push({ url, type: body.type, body });
      return true;
    };
    sendLogoutBeacon(beacon, BASE + "/api");
    sendTokenLogoutBeacon(beacon, BASE + "/api", "secret");
    const bodies = await Promise.all(sent.map((s) => (s.body as Blob).text()));
    expect(sent.map((s) => [s.url, s.type])).toEqual([
      [BASE + "/api/auth/logout", "text/plain;charset=utf-8"],
      [BASE + "/api/logout", "text/plain;charset=utf-8"],
    ]);
    expect(bodies.map((b) => JSON.parse(b))).toEqual([{}, { token: "secret" }]);
  });
});
