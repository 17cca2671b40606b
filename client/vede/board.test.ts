import { beforeEach, describe, expect, it, test, vi } from "vitest";
import { createApi, createHttp } from "../foundation/api";
import { deliver, type RealtimeEventName } from "../foundation/api/realtimeEvents";
import { MAX_COUNT, type LfgPost } from "../foundation/api/wire";
import { createEndpoint } from "../foundation/endpoint";
import type { SessionState } from "../foundation/session";
import { memoryStore } from "../foundation/storage";
import { createStore } from "../foundation/store";
import { fakeFetch, quietFakeTimersEachTest, type FakeAnswer } from "../foundation/testing";
import { realTimers } from "../foundation/timers";
import { Board, REPLACE_CONFIRMATION, cardAction, initialBoardState, type CreatePostDraft } from "./board";
import { boardDeps, boardEvents } from "./boardFeature";
import { RoomList, activeRoom } from "./roomList";
import type { RoomRecord } from "../foundation/contracts";
import { createLifetime } from "../foundation/lifetime";

const BASE = "http://127.0.0.5:3003";
const GUEST = { id: 7, nickname: "Аня" };
const VEDE = { id: 1, name: "Клуб" };

type Route = (path: string, method: string, attempt: number) => FakeAnswer | undefined;

const post = (id: number, extra: Partial<LfgPost> = {}): LfgPost => ({
  id,
  game: "CS2",
  map: "",
  team_size: 4,
  current_players: 1,
  nickname: "Боб",
  guest_id: 8,
  vede_id: 1,
  vede_name: "Клуб",
  visibility: "my_vede",
  has_password: false,
  room_name: `game-${id}`,
  ...extra,
});

/** Answers the board's requests like a club server with `listed` on its board; `route` goes first. */
function setup(route: Route = () => undefined, listed: LfgPost[] = []) {
  const { fetch, sent } = fakeFetch((url, method, attempt) => {
    const path = url.slice((BASE + "/api").length);
    const routed = route(path, method, attempt);
    if (routed) return routed;
    if (path.startsWith("/lfg?scope=")) return { body: { posts: listed } };
    if (path === "/clubs/online") return { body: { online: 3 } };
    if (path === "/gamerooms/my") return { body: {} };
    if (path === "/livekit/token") return { body: { token: "lk" } };
    if (method === "DELETE") return { body: { success: true } };
    return { status: 404, body: {} };
  });
  const endpoint = createEndpoint(memoryStore({ serverUrl: BASE, livekitUrl: "ws://127.0.0.5:7880" }));
  const api = createApi({ http: createHttp(fetch), endpoint, timers: realTimers });
  const state = createStore<SessionState>({
    guest: GUEST,
    vede: VEDE,
    token: "tok",
    user: { id: 7, username: "Аня", isVedeGuest: true, vedeName: "Клуб" },
    userStatus: "online",
    view: "main",
    hardwareId: null,
    authInitialized: true,
  });
  const sessionLifetime = createLifetime();
  const session = { state, setView: vi.fn(), lifetime: () => sessionLifetime };
  const toasts: string[] = [];
  const showToast = (message: string, type = "info") => void toasts.push(`${type}:${message}`);
  const roomList = new RoomList({
    token: () => state.get().token,
    session: () => sessionLifetime,
    guest: () => state.get().guest,
    requestVoiceToken: (room) => api.livekit.token("tok", room),
    clearBans: async () => ({ kind: "answer", ok: true, status: 200, data: {} }) as const,
    emitVoiceRoomJoined: () => undefined,
    emitVoiceRoomLeft: () => undefined,
    showToast,
    setView: () => undefined,
  });
  const confirm = vi.fn(async () => true);
  const log = vi.fn();
  const board = new Board({ ...boardDeps({ api, session, roomList, showToast, confirm }), log });
  const requests = (path: string, method = "GET") =>
    sent.filter((s) => s.url === BASE + "/api" + path && s.method === method);
  return { board, sent, requests, toasts, roomList, session, sessionLifetime, confirm, log };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

const entry = (id: string, extra: Partial<RoomRecord> = {}): RoomRecord => ({
  id,
  roomName: `room-${id}`,
  token: "t",
  gameName: null,
  displayName: id,
  isOwner: false,
  participantCount: 0,
  participants: [],
  ...extra,
});

const fill = (roomList: RoomList, count: number) => {
  for (let i = 0; i < count; i += 1) roomList.addRoom(entry(`r${i}`), false);
};

const draft = (board: Board, patch: Partial<CreatePostDraft>) => board.updateDraft(patch);

quietFakeTimersEachTest();
beforeEach(() => void vi.setSystemTime(50_000));

describe("creating a post", () => {
  const created = (gameRoom?: object): FakeAnswer => ({
    status: 201,
    body: { success: true, ...(gameRoom ? { game_room: gameRoom } : {}) },
  });

  it("shows the optimistic copy, sends the trimmed custom title, joins the new game room and keeps the lasting fields", async () => {
    const server = post(30, { game: "Deep Rock", guest_id: 7, nickname: "Аня" });
    const { board, requests, toasts, roomList } = setup(
      (path, method) => (path === "/lfg" && method === "POST" ? created({ id: 3, livekit_room: "game-3" }) : undefined),
      [server],
    );
    board.openCreateDialog();
    draft(board, {
      game: "other",
      customGame: "  Deep Rock ",
      map: "Mirage",
      teamSize: 4,
      visibility: "all_clubs",
      manualClose: true,
      password: "pw",
    });
    const done = board.createLFG();

    expect(board.state.lfgPosts).toEqual([
      {
        id: 50_000,
        game: "Deep Rock",
        map: "Mirage",
        team_size: 4,
        current_players: 0,
        nickname: "Аня",
        guest_id: 7,
        vede_name: "Клуб",
        visibility: "all_clubs",
        description: null,
        manual_close: true,
      },
    ]);
    expect(board.state.dialogOpen).toBe(false);
    expect(board.state.draft).toEqual({
      game: "other",
      customGame: "",
      map: "",
      teamSize: 4,
      visibility: "all_clubs",
      manualClose: true,
      password: "",
    });
    await done;
    await flush();

    expect(requests("/lfg", "POST").map((s) => s.body)).toEqual([
      {
        game: "Deep Rock",
        map: "Mirage",
        team_size: 4,
        description: null,
        visibility: "all_clubs",
        manual_close: true,
        password: "pw",
      },
    ]);
    expect(requests("/livekit/token", "POST").map((s) => s.body)).toEqual([{ room: "game-3" }]);
    expect(board.state.lfgPosts).toEqual([server]);
    const room = activeRoom(roomList.state)!;
    expect(room).toMatchObject({
      roomName: "game-3",
      token: "lk",
      gameName: "Deep Rock",
      displayName: "Deep Rock • LFG",
      isOwner: true,
      isGameRoom: true,
      gameRoomId: 3,
      participantCount: 0,
      participants: [],
    });
    expect(room.id).toMatch(/^gameroom-\d+$/);
    expect(toasts).toEqual(["success:Пост создан! Ты в игровой комнате — жди тиммейтов."]);
  });

  test.each<[string, FakeAnswer]>([
    ["while the creation is under way", { hang: true }],
    ["after it succeeded, before the reload answers", created({ id: 3, livekit_room: "game-3" })],
  ])(
    "the temporary copy offers no working close, and the server's new post takes its place %s",
    async (_title, answer) => {
      const server = post(30, { guest_id: 7, nickname: "Аня", vede_id: 1 });
      const { board } = setup((path, method) =>
        path === "/lfg" && method === "POST" ? answer : path.startsWith("/lfg?") ? { hang: true } : undefined,
      );
      board.store.set({ lfgPosts: [post(1)] });
      void board.createLFG();
      await flush();
      const copy = board.state.lfgPosts[0];
      expect(copy).toMatchObject({ game: "Tarkov", guest_id: 7 });
      expect(cardAction(copy, 7, new Set(), board.state)).toBe("creating");

      board.handleNewPost(server);
      board.handleNewPost(server);
      expect(board.state.lfgPosts).toEqual([server, post(1)]);
      expect(cardAction(server, 7, new Set(), board.state)).toBe("close");
    },
  );

  it("a refused creation takes the temporary copy back", async () => {
    const { board } = setup((path, method) =>
      path === "/lfg" && method === "POST" ? { status: 400, body: {} } : undefined,
    );
    board.store.set({ lfgPosts: [post(1)] });
    await board.createLFG();
    expect(board.state).toMatchObject({ lfgPosts: [post(1)], pendingPost: null });
  });

  it("an empty password goes out as null", async () => {
    const { board, requests } = setup((path, method) => (path === "/lfg" && method === "POST" ? created() : undefined));
    await board.createLFG();
    expect(requests("/lfg", "POST")[0].body).toEqual({
      game: "Tarkov",
      map: "",
      team_size: 2,
      description: null,
      visibility: "my_vede",
      manual_close: false,
      password: null,
    });
  });

  test.each([
    ["blank", "   "],
    ["empty", ""],
  ])("a %s custom title is refused with the dialog left open", async (_title, customGame) => {
    const { board, sent, toasts } = setup();
    board.openCreateDialog();
    draft(board, { game: "other", customGame });
    await board.createLFG();
    expect(toasts).toEqual(["error:Введите название игры"]);
    expect(sent).toHaveLength(0);
    expect(board.state.dialogOpen).toBe(true);
    expect(board.state.lfgPosts).toEqual([]);
  });

  it("without a sign-in switches to the login view", async () => {
    const { board, session, sent } = setup();
    session.state.set({ token: null, guest: null });
    await board.createLFG();
    expect(session.setView).toHaveBeenCalledWith("login");
    expect(sent).toHaveLength(0);
  });

  describe("an owned game room", () => {
    const owned = (players: number) =>
      entry("own-game", {
        roomName: "game-1",
        isOwner: true,
        isGameRoom: true,
        gameRoomId: 1,
        participantCount: players,
      });

    test.each([
      ["cancelled", false, 1, 0],
      ["confirmed", true, 0, 1],
    ])("with two players asks first; %s, it keeps or leaves the room", async (_title, confirmed, roomsLeft, posts) => {
      const { board, roomList, confirm, requests } = setup((path, method) =>
        path === "/lfg" && method === "POST" ? created() : undefined,
      );
      roomList.addRoom(owned(2), true);
      confirm.mockResolvedValueOnce(confirmed);
      board.openCreateDialog();
      const asked = board.createLFG();
      expect(board.state.confirmOpen).toBe(true);
      await asked;
      expect(confirm).toHaveBeenCalledWith(REPLACE_CONFIRMATION);
      await flush();
      expect(board.state.confirmOpen).toBe(false);
      expect(roomList.state.rooms).toHaveLength(roomsLeft);
      expect(requests("/lfg", "POST")).toHaveLength(posts);
      expect(board.state.dialogOpen).toBe(!confirmed);
    });

    it("with one player is left without asking, and no room is active afterwards", async () => {
      const { board, roomList, confirm, requests } = setup((path, method) =>
        path === "/lfg" && method === "POST" ? created() : undefined,
      );
      roomList.addRoom(entry("other"), false);
      roomList.addRoom(owned(1), true);
      await board.createLFG();
      expect(confirm).not.toHaveBeenCalled();
      expect(roomList.state.rooms.map((room) => room.id)).toEqual(["other"]);
      expect(roomList.state.activeRoomId).toBeNull();
      expect(requests("/lfg", "POST")).toHaveLength(1);
      expect(requests("/gamerooms/1", "DELETE")).toHaveLength(0);
    });
  });

  test.each<[string, FakeAnswer | undefined, (roomList: RoomList) => void, string, number, boolean]>([
    ["no game room in the answer", undefined, () => undefined, "success:Пост создан!", 0, false],
    [
      "the room list was full",
      { fail: true },
      (list) => fill(list, 5),
      "info:Пост создан! Выйди из одной комнаты чтобы подключиться.",
      0,
      false,
    ],
    [
      "every token attempt refused (403 is tried again here)",
      { status: 403, body: { error: "нет" } },
      () => undefined,
      "success:Пост создан! Подключись к комнате вручную.",
      3,
      false,
    ],
    [
      "no answer to the third token attempt",
      { fail: true },
      () => undefined,
      "success:Пост создан! Нажми 'Подключиться' в комнате.",
      3,
      false,
    ],
    [
      "a token",
      { body: { token: "lk" } },
      () => undefined,
      "success:Пост создан! Ты в игровой комнате — жди тиммейтов.",
      1,
      true,
    ],
  ])("created, %s", async (title, tokenAnswer, prepare, toast, tokenRequests, joined) => {
    const gameRoom = title.startsWith("no game room") ? undefined : { id: 3, livekit_room: "game-3" };
    const { board, roomList, requests, toasts } = setup((path, method) => {
      if (path === "/lfg" && method === "POST") return created(gameRoom);
      if (path === "/livekit/token") return tokenAnswer;
      return undefined;
    });
    prepare(roomList);
    const before = roomList.state.rooms.length;
    const done = board.createLFG();
    await vi.advanceTimersByTimeAsync(3000);
    await done;
    expect(toasts).toEqual([toast]);
    expect(requests("/livekit/token", "POST")).toHaveLength(tokenRequests);
    expect(roomList.state.rooms.length - before).toBe(joined ? 1 : 0);
    expect(requests("/lfg?scope=my_vede")).toHaveLength(1);
  });

  test.each<[string, (attempt: number) => FakeAnswer, string, number]>([
    [
      "refused with the server's text",
      () => ({ status: 400, body: { error: "Размер команды: от 2 до 10" } }),
      "error:Размер команды: от 2 до 10",
      1,
    ],
    ["refused without a text", () => ({ status: 500, body: {} }), "error:Ошибка создания поста", 1],
    ["answered with something unreadable", () => ({ text: "<html>" }), "error:Ошибка соединения", 1],
    ["without an answer three times", () => ({ fail: true }), "error:Ошибка соединения", 3],
  ])("%s: the optimistic copy goes again", async (_title, answer, toast, attempts) => {
    const listed = [post(1)];
    const { board, requests, toasts, log } = setup((path, method, attempt) =>
      path === "/lfg" && method === "POST" ? answer(attempt) : undefined,
    );
    board.store.set({ lfgPosts: listed });
    const done = board.createLFG();
    expect(board.state.lfgPosts).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(toasts).toEqual([toast]);
    expect(board.state.lfgPosts).toEqual(listed);
    expect(requests("/lfg", "POST")).toHaveLength(attempts);
    expect(requests("/lfg?scope=my_vede")).toHaveLength(0);
    expect(log.mock.calls.some(([text]) => text === "CreateLFG error:")).toBe(toast === "error:Ошибка соединения");
  });

  it("tries again only after network failures, 1000 ms apart", async () => {
    const { board, requests, toasts } = setup((path, method, attempt) =>
      path === "/lfg" && method === "POST" ? (attempt < 3 ? { fail: true } : created()) : undefined,
    );
    const done = board.createLFG();
    await flush();
    expect(requests("/lfg", "POST")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(requests("/lfg", "POST")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests("/lfg", "POST")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(requests("/lfg", "POST")).toHaveLength(3);
    expect(toasts).toEqual(["success:Пост создан!"]);
    expect(console.log).toHaveBeenCalledWith("[Vede LFG] Create attempt 2 failed:", expect.any(TypeError));
  });
});

describe("closing the own post", () => {
  it("takes it off at once and does not reload after a success", async () => {
    const { board, requests, toasts } = setup();
    board.store.set({ lfgPosts: [post(5, { guest_id: 7 }), post(6)] });
    const done = board.cancelLFG(5);
    expect(board.state.lfgPosts.map((p) => p.id)).toEqual([6]);
    expect(toasts).toEqual(["success:Поиск закрыт"]);
    await done;
    await flush();
    expect(requests("/lfg/5", "DELETE")).toHaveLength(1);
    expect(requests("/lfg?scope=my_vede")).toHaveLength(0);
  });

  test.each<[string, FakeAnswer]>([
    ["refused", { status: 403, body: { error: "Закрыть можно только свой пост" } }],
    ["not answered", { fail: true }],
  ])("%s, it reloads and a post the server kept comes back", async (_title, answer) => {
    const kept = post(5, { guest_id: 7 });
    const { board } = setup((path, method) => (path === "/lfg/5" && method === "DELETE" ? answer : undefined), [kept]);
    board.store.set({ lfgPosts: [kept] });
    await board.cancelLFG(5);
    await flush();
    expect(board.state.lfgPosts).toEqual([kept]);
  });
});

describe("joining a post's game room", () => {
  const joinAnswer =
    (body: object): Route =>
    (path, method) =>
      path === "/lfg/5/join" && method === "POST" ? { body } : undefined;

  it("joins a post without a password at once", async () => {
    const { board, requests, toasts, roomList } = setup(
      joinAnswer({ success: true, roomName: "game-5", gameRoomId: 9 }),
    );
    await board.joinPost(post(5));
    expect(requests("/lfg/5/join", "POST").map((s) => s.body)).toEqual([{ password: null }]);
    expect(requests("/livekit/token", "POST").map((s) => s.body)).toEqual([{ room: "game-5" }]);
    const room = activeRoom(roomList.state)!;
    expect(room).toMatchObject({
      roomName: "game-5",
      token: "lk",
      gameName: "CS2",
      displayName: "Боб",
      isOwner: false,
      isGameRoom: true,
      gameRoomId: 9,
    });
    expect(room.id).toMatch(/^vede-lfg-\d+$/);
    expect(toasts).toEqual(["success:Подключился к CS2"]);
    expect(board.state.joiningLfgRooms.size).toBe(0);
  });

  const slowToken: Route = (path, method) => {
    if (path === "/lfg/5/join" && method === "POST") return { body: { success: true, roomName: "game-5" } };
    if (path === "/lfg" && method === "POST") return { body: { game_room: { id: 8, livekit_room: "game-8" } } };
    return path === "/livekit/token" ? { delayMs: 3000, body: { token: "lk" } } : undefined;
  };
  const JOINING: Array<[string, (board: Board) => Promise<void> | void, string]> = [
    ["a post's game room", (board) => board.joinPost(post(5)), "game-5"],
    ["the game room of a new post", (board) => board.createLFG(), "game-8"],
  ];

  test.each(JOINING)(
    "a token for %s that comes after sign-out lists nothing and says nothing",
    async (_, join, _roomName) => {
      const { board, roomList, toasts, sessionLifetime } = setup(slowToken);
      const joining = join(board);
      await flush();
      sessionLifetime.end();
      board.clear();
      await vi.advanceTimersByTimeAsync(3000);
      await joining;
      expect(roomList.state.rooms).toEqual([]);
      expect(toasts).toEqual([]);
    },
  );

  test.each(JOINING)("a late token for %s leaves the room chosen since active", async (_, join, roomName) => {
    const { board, roomList, toasts } = setup(slowToken);
    roomList.addRoom(entry("chosen", { roomName: "vede-room-1" }), false);
    const joining = join(board);
    await flush();
    roomList.chooseRoom("chosen");
    await vi.advanceTimersByTimeAsync(3000);
    await joining;
    expect(roomList.state.activeRoomId).toBe("chosen");
    expect(roomList.state.rooms.map((room) => room.roomName)).toEqual(["vede-room-1", roomName]);
    expect(toasts.filter((toast) => toast.includes("Подключился") || toast.includes("Ты в игровой комнате"))).toEqual(
      [],
    );
  });

  it("a password post asks in place: Escape or an empty password sends nothing, Enter sends the typed one", async () => {
    const locked = post(5, { has_password: true });
    const { board, sent, requests } = setup(joinAnswer({ success: true }));
    await board.joinPost(locked);
    expect(board.state.passwordPrompt).toEqual({ postId: 5, password: "" });
    board.closePasswordPrompt();
    expect(board.state.passwordPrompt).toBeNull();
    await board.joinPost(locked);
    await board.submitPassword(locked);
    expect(sent).toHaveLength(0);
    board.typePassword("ключ");
    await board.submitPassword(locked);
    expect(board.state.passwordPrompt).toBeNull();
    expect(requests("/lfg/5/join", "POST").map((s) => s.body)).toEqual([{ password: "ключ" }]);
    expect(requests("/livekit/token", "POST").map((s) => s.body)).toEqual([{ room: "game-5" }]);
  });

  it("opening one prompt closes another", async () => {
    const { board } = setup();
    await board.joinPost(post(5, { has_password: true }));
    await board.joinPost(post(6, { has_password: true }));
    expect(board.state.passwordPrompt).toEqual({ postId: 6, password: "" });
  });

  test.each<[string, LfgPost, string]>([
    ["named by the post", post(5), "game-5"],
    ["of a post without a room name, named after its author", post(5, { room_name: undefined }), "vede-lfg-8"],
  ])(
    "a join under way marks the room %s: the card shows it as joined and a second join sends nothing",
    async (_title, joined, room) => {
      const { board, requests } = setup((path) => (path === "/lfg/5/join" ? { hang: true } : undefined));
      void board.joinPost(joined);
      await flush();
      expect([...board.state.joiningLfgRooms]).toEqual([room]);
      expect(cardAction(joined, 7, new Set(), board.state)).toBe("inRoom");
      expect(
        cardAction(joined, 7, new Set([room]), { joiningLfgRooms: new Set(), passwordPrompt: null, pendingPost: null }),
      ).toBe("inRoom");
      void board.joinPost(joined);
      await flush();
      expect(requests("/lfg/5/join", "POST")).toHaveLength(1);
    },
  );

  test.each<[string, object, Partial<LfgPost>, string]>([
    ["the answer's room name", { roomName: "game-77" }, {}, "game-77"],
    ["the post's room name", {}, {}, "game-5"],
    ["the author's room when neither is given", {}, { room_name: undefined }, "vede-lfg-8"],
  ])("the room is %s", async (_title, answer, extra, roomName) => {
    const { board, roomList } = setup(joinAnswer({ success: true, ...answer }));
    await board.joinPost(post(5, extra));
    expect(activeRoom(roomList.state)).toMatchObject({ roomName, gameRoomId: null });
  });

  test.each<[string, Partial<LfgPost>, string, string]>([
    ["nickname", {}, "Боб", "success:Подключился к CS2"],
    ["game without a nickname", { nickname: "" }, "CS2", "success:Подключился к CS2"],
    ["nickname without a game", { game: "" }, "Боб", "success:Подключился к Боб"],
    ["fallback", { nickname: "", game: "" }, "LFG", "success:Подключился к "],
  ])("display name and message: %s", async (_title, extra, displayName, toast) => {
    const { board, roomList, toasts } = setup(joinAnswer({ success: true }));
    await board.joinPost(post(5, extra));
    expect(activeRoom(roomList.state)?.displayName).toBe(displayName);
    expect(toasts).toEqual([toast]);
  });

  test.each<[string, Route, string]>([
    [
      "the join refused with a text",
      (p) => (p === "/lfg/5/join" ? { status: 403, body: { error: "Неверный пароль" } } : undefined),
      "error:Неверный пароль",
    ],
    [
      "the join refused without a text",
      (p) => (p === "/lfg/5/join" ? { status: 500, body: {} } : undefined),
      "error:Ошибка",
    ],
    ["the join not answered", (p) => (p === "/lfg/5/join" ? { fail: true } : undefined), "error:Ошибка соединения"],
    [
      "the join answered unreadably",
      (p) => (p === "/lfg/5/join" ? { text: "oops" } : undefined),
      "error:Ошибка соединения",
    ],
    [
      "the game room gone",
      (p) => (p === "/lfg/5/join" ? { body: {} } : p === "/livekit/token" ? { status: 404, body: {} } : undefined),
      "error:Комната не найдена или закрыта",
    ],
    [
      "a ban",
      (p) =>
        p === "/lfg/5/join"
          ? { body: {} }
          : p === "/livekit/token"
            ? { status: 403, body: { error: "Вход в эту комнату запрещён владельцем" } }
            : undefined,
      "error:Вход в эту комнату запрещён владельцем",
    ],
    [
      "do-not-disturb",
      (p) =>
        p === "/lfg/5/join"
          ? { body: {} }
          : p === "/livekit/token"
            ? { status: 403, body: { error: "Пользователь в режиме «Не беспокоить»" } }
            : undefined,
      "error:Не удалось подключиться",
    ],
    [
      "every token attempt failing",
      (p) => (p === "/lfg/5/join" ? { body: {} } : p === "/livekit/token" ? { status: 500, body: {} } : undefined),
      "error:Не удалось подключиться",
    ],
  ])("%s: no room, the mark is gone", async (_title, route, toast) => {
    const { board, roomList, toasts } = setup(route);
    const done = board.joinPost(post(5));
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(toasts).toEqual([toast]);
    expect(roomList.state.rooms).toEqual([]);
    expect(board.state.joiningLfgRooms.size).toBe(0);
  });

  it("a listed room is made active without a token request; only from itself is the player already in it", async () => {
    const { board, roomList, requests, toasts } = setup(joinAnswer({ success: true, roomName: "game-5" }));
    roomList.addRoom(entry("listed", { roomName: "game-5" }), false);
    await board.joinPost(post(5));
    expect(roomList.state.activeRoomId).toBe("listed");
    await board.joinPost(post(5));
    expect(requests("/livekit/token", "POST")).toHaveLength(0);
    expect(toasts).toEqual(["success:Подключился к CS2", "info:Вы уже в этой комнате"]);
  });

  it("a full room list refuses before asking the club server", async () => {
    const { board, roomList, sent, toasts } = setup();
    fill(roomList, 5);
    await board.joinPost(post(5));
    expect(toasts).toEqual(["error:Максимум 5 комнат"]);
    expect(sent).toHaveLength(0);
  });
});

describe("realtime post events", () => {
  /** An event as the channel hands it on: read at the door, then given to the board. */
  const hear = (board: Board, name: RealtimeEventName, payload: unknown) =>
    deliver(name, payload, [boardEvents(board)]);

  test.each<[string, "my_vede" | "all_clubs" | "all", number, boolean]>([
    ["another club's post is ignored in my_vede", "my_vede", 2, false],
    ["the own club's post is added in my_vede", "my_vede", 1, true],
    ["another club's post is added in all_clubs", "all_clubs", 2, true],
    ["another club's post is added in all", "all", 2, true],
  ])("lfg:new: %s", (_title, scope, vedeId, added) => {
    const { board } = setup();
    board.store.set({ lfgScope: scope, lfgPosts: [post(1)] });
    board.handleNewPost(post(2, { vede_id: vedeId }));
    expect(board.state.lfgPosts.map((p) => p.id)).toEqual(added ? [2, 1] : [1]);
  });

  test.each([
    ["a listed post", post(1)],
    ["a post without an id", { game: "CS2" }],
    ["a post whose id could leave its path", { ...post(3), id: "../auth/logout" }],
    ["nothing", null],
  ])("lfg:new does not add %s", (_title, payload) => {
    const { board } = setup();
    board.store.set({ lfgPosts: [post(1)] });
    hear(board, "onNewPost", payload);
    expect(board.state.lfgPosts).toEqual([post(1)]);
  });

  test.each<[string, unknown, number | undefined]>([
    ["a count", 3, 3],
    ["a huge count held at the cap", 1e12, MAX_COUNT],
    ["a count that is a text, as no count", "3", undefined],
  ])("a post arriving with %s", (_title, players, shown) => {
    const { board } = setup();
    hear(board, "onNewPost", { ...post(2), current_players: players });
    expect(board.state.lfgPosts[0].current_players).toBe(shown);
    hear(board, "onUpdatePost", { id: 2, current_players: -4 });
    hear(board, "onUpdatePost", { id: 2, current_players: 2.5 });
    expect(board.state.lfgPosts[0].current_players).toBe(0);
  });

  it("lfg:update changes only the player count of that post; lfg:closed removes it", () => {
    const { board } = setup();
    board.store.set({ lfgPosts: [post(1), post(2)] });
    hear(board, "onUpdatePost", { id: 2, current_players: 3, game: "Rust" });
    expect(board.state.lfgPosts).toEqual([post(1), post(2, { current_players: 3 })]);
    hear(board, "onClosedPost", { id: 1 });
    expect(board.state.lfgPosts).toEqual([post(2, { current_players: 3 })]);
  });
});

describe("loading", () => {
  it("asks for the scope's posts and the online count together and replaces the list", async () => {
    const { board, sent } = setup(undefined, [post(1), post(2)]);
    board.store.set({ lfgPosts: [post(9)] });
    board.setScope("all");
    expect(sent.map((s) => s.url)).toEqual([BASE + "/api/lfg?scope=all", BASE + "/api/clubs/online"]);
    expect(sent.every((s) => s.headers.Authorization === "Bearer tok")).toBe(true);
    await flush();
    expect(board.state.lfgPosts).toEqual([post(1), post(2)]);
  });

  test.each<[string, Route, number[], string | null]>([
    ["an answer without posts empties the list", (p) => (p.startsWith("/lfg?") ? { body: {} } : undefined), [], null],
    [
      "a refused post list keeps it",
      (p) => (p.startsWith("/lfg?") ? { status: 401, body: { error: "Требуется авторизация" } } : undefined),
      [9],
      "Требуется авторизация",
    ],
    [
      "a refused online count keeps it",
      (p) => (p === "/clubs/online" ? { status: 500, body: {} } : undefined),
      [9],
      "Status 500",
    ],
    [
      "a post list that cannot be read keeps it",
      (p) => (p.startsWith("/lfg?") ? { text: "<html>" } : undefined),
      [9],
      "is not valid JSON",
    ],
    [
      "an online count that does not come keeps it",
      (p) => (p === "/clubs/online" ? { fail: true } : undefined),
      [9],
      "Failed to fetch",
    ],
  ])("%s", async (_title, route, ids, logged) => {
    const { board, log } = setup(route, [post(1)]);
    board.store.set({ lfgPosts: [post(9)] });
    await board.loadLFG();
    expect(board.state.lfgPosts.map((p) => p.id)).toEqual(ids);
    expect(log.mock.calls).toEqual(
      logged === null
        ? []
        : [["[Vede LFG] Load error:", expect.objectContaining({ message: expect.stringContaining(logged) })]],
    );
  });

  it("posts that could not be acted on safely are left out", async () => {
    const { board } = setup(undefined, [
      post(1),
      { ...post(2), id: "2/../x" } as never,
      { ...post(3), guest_id: "a b" } as never,
    ]);
    await board.loadLFG();
    expect(board.state.lfgPosts.map((p) => p.id)).toEqual([1]);
  });

  it("an answer that comes after sign-out is dropped", async () => {
    const { board } = setup(undefined, [post(1)]);
    const done = board.loadLFG();
    board.clear();
    await done;
    expect(board.state.lfgPosts).toEqual([]);
  });

  it("does nothing without a token", async () => {
    const { board, sent, session } = setup();
    session.state.set({ token: null });
    await board.loadLFG();
    await board.loadMyGameRoom();
    expect(sent).toHaveLength(0);
  });
});

describe("sign-out", () => {
  it("leaves nothing the next player must not see: posts, the draft with its password, the filter and the scope", async () => {
    const { board } = setup(undefined, [post(1)]);
    await board.loadLFG();
    draft(board, { map: "Customs", password: "секрет", customGame: "Своя" });
    board.typeFilter("tark");
    board.setScope("all");
    board.openCreateDialog();
    board.clear();
    expect(board.state).toEqual(initialBoardState());
  });
});

describe("restoring the own game room", () => {
  const mine: Route = (path) =>
    path === "/gamerooms/my" ? { body: { room: { id: 4, livekit_room: "game-4", game: "Rust" } } } : undefined;

  it("appends it without a token, not active, even to a full list, and only once", async () => {
    const { board, roomList } = setup(mine);
    fill(roomList, 5);
    roomList.setActiveRoomId("r0");
    await board.loadMyGameRoom();
    await board.loadMyGameRoom();
    expect(roomList.state.rooms).toHaveLength(6);
    expect(roomList.state.rooms[5]).toEqual({
      id: "gameroom-restored-4",
      roomName: "game-4",
      token: null,
      gameName: "Rust",
      displayName: "Rust • LFG",
      isOwner: true,
      participantCount: 0,
      participants: [],
      isGameRoom: true,
      gameRoomId: 4,
    });
    expect(roomList.state.activeRoomId).toBe("r0");
  });

  it("leaves a listed room of that name alone", async () => {
    const { board, roomList } = setup(mine);
    roomList.addRoom(entry("g", { roomName: "game-4", token: "t" }), false);
    await board.loadMyGameRoom();
    expect(roomList.state.rooms.map((room) => room.id)).toEqual(["g"]);
  });

  test.each<[string, FakeAnswer, string | null]>([
    ["no room", { body: {} }, null],
    ["a network failure", { fail: true }, "Failed to fetch"],
    ["a refusal", { status: 500, body: { error: "База недоступна" } }, "База недоступна"],
  ])("adds nothing for %s, and logs a failure", async (_title, answer, logged) => {
    const { board, roomList, log } = setup((path) => (path === "/gamerooms/my" ? answer : undefined));
    await board.loadMyGameRoom();
    expect(roomList.state.rooms).toEqual([]);
    expect(log.mock.calls.map(([text, error]) => [text, (error as Error).message])).toEqual(
      logged === null ? [] : [["Error", logged]],
    );
  });
});
