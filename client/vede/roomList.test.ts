import { describe, expect, it, test, vi } from "vitest";
import type { RoomRecord } from "../foundation/contracts";
import { drawRoomCode, sanitizeRoomCode } from "./roomRecord";
import { RoomList, activeRoom, type RoomListDeps } from "./roomList";
import type { Reply } from "../foundation/api/http";
import type { VoiceTokenResult } from "../foundation/api/livekit";
import { createLifetime, type Lifetime } from "../foundation/lifetime";

function setup(overrides: Partial<RoomListDeps> = {}, replies: Record<string, VoiceTokenResult> = {}) {
  let clock = 1000;
  const requested: string[] = [];
  const session = createLifetime();
  const deps = {
    token: () => "session",
    session: () => session as Lifetime,
    guest: () => ({ id: 7, nickname: "Аня" }),
    requestVoiceToken: vi.fn(async (room: string): Promise<VoiceTokenResult> => {
      requested.push(room);
      return replies[room] ?? { success: true, token: `tok-${room}` };
    }),
    clearBans: vi.fn(async (): Promise<Reply> => ({ kind: "answer", ok: true, status: 200, data: {} })),
    emitVoiceRoomJoined: vi.fn(),
    emitVoiceRoomLeft: vi.fn(),
    showToast: vi.fn(),
    setView: vi.fn(),
    onRoomDropped: vi.fn(),
    now: () => clock++,
    randomBytes: (count: number) => new Uint8Array(count).map((_, i) => i),
    logError: vi.fn(),
  };
  const list = new RoomList({ ...deps, ...overrides });
  const toasts = () => deps.showToast.mock.calls.map(([message, type]: unknown[]) => `${type}:${message}`);
  return { list, deps, requested, toasts };
}

const entry = (id: string, roomName: string, extra: Partial<RoomRecord> = {}): RoomRecord => ({
  id,
  roomName,
  token: "t",
  gameName: null,
  displayName: roomName,
  isOwner: false,
  participantCount: 0,
  participants: [],
  ...extra,
});

function fill(list: RoomList, count: number) {
  for (let i = 0; i < count; i += 1) list.addRoom(entry(`r${i}`, `vede-room-m${i}`), false);
}

describe("joining", () => {
  it("joins the own room, makes it active and says so", async () => {
    const { list, requested, toasts } = setup();
    await list.joinMyRoom();
    expect(requested).toEqual(["vede-room-7"]);
    const room = activeRoom(list.state)!;
    expect(room).toMatchObject({
      roomName: "vede-room-7",
      token: "tok-vede-room-7",
      displayName: "Моя комната",
      isOwner: true,
      gameName: null,
    });
    expect(room.id).toMatch(/^room-\d+$/);
    expect(toasts()).toEqual(["info:Подключение...", "success:Подключился к своей комнате"]);
  });

  test.each([
    ["own room", (l: RoomList) => l.joinMyRoom()],
    ["private room creation", (l: RoomList) => l.createCustomRoom()],
    ["code", (l: RoomList) => l.joinByCode("abc123")],
    ["member room", (l: RoomList) => l.joinVedeMemberRoom(99, "Вова")],
  ])("a full list refuses a join of the %s without asking for a token", async (_title, join) => {
    const { list, deps, toasts } = setup();
    fill(list, 5);
    await join(list);
    expect(deps.requestVoiceToken).not.toHaveBeenCalled();
    expect(toasts()).toEqual(["error:Максимум 5 комнат"]);
    expect(list.state.rooms).toHaveLength(5);
  });

  it("leaving one of five admits the next join", async () => {
    const { list } = setup();
    fill(list, 5);
    list.leaveVoiceRoom("r0");
    await list.joinMyRoom();
    expect(list.state.rooms).toHaveLength(5);
    expect(activeRoom(list.state)?.roomName).toBe("vede-room-7");
  });

  test.each([
    [
      "own room with a token",
      "vede-room-7",
      (l: RoomList) => l.joinMyRoom(),
      "success:Подключился к своей комнате",
      "info:Вы уже в своей комнате",
    ],
    [
      "private room",
      "vede-custom-abc123",
      (l: RoomList) => l.joinByCode("ABC123 "),
      "success:Подключился к комнате ABC123",
      "info:Вы уже в этой комнате",
    ],
    [
      "member room",
      "vede-room-99",
      (l: RoomList) => l.joinVedeMemberRoom(99, "Вова"),
      "success:Подключился к комнате Вова",
      "info:Вы уже в комнате Вова",
    ],
  ])(
    "a listed %s only becomes active: joined from elsewhere, already in it from itself",
    async (_title, roomName, join, fromElsewhere, fromItself) => {
      const { list, deps, toasts } = setup();
      list.addRoom(entry("first", "vede-room-1"), true);
      list.addRoom(entry("listed", roomName), false);
      await join(list);
      expect(list.state.activeRoomId).toBe("listed");
      await join(list);
      expect(list.state.activeRoomId).toBe("listed");
      expect(deps.requestVoiceToken).not.toHaveBeenCalled();
      expect(toasts()).toEqual([fromElsewhere, fromItself]);
    },
  );

  it("an own room listed without a token is replaced by a fresh entry", async () => {
    const { list } = setup();
    fill(list, 4);
    list.addRoom(entry("old", "vede-room-7", { token: null, isOwner: true }), false);
    await list.joinMyRoom();
    expect(list.state.rooms.map((room) => room.roomName).filter((name) => name === "vede-room-7")).toHaveLength(1);
    expect(activeRoom(list.state)).toMatchObject({ roomName: "vede-room-7", token: "tok-vede-room-7" });
  });

  it("creates a private room without making it active", async () => {
    const { list, requested, toasts } = setup();
    list.addRoom(entry("a", "vede-room-1"), true);
    await list.createCustomRoom();
    expect(requested).toEqual(["vede-custom-abcdef"]);
    expect(list.state.activeRoomId).toBe("a");
    expect(list.state.rooms[1]).toMatchObject({
      roomCode: "abcdef",
      displayName: "Комната ABCDEF",
      isOwner: true,
      isPrivateRoom: true,
    });
    expect(toasts()).toEqual(["info:Создание комнаты...", "success:Комната создана! Код: ABCDEF"]);
  });

  test.each([
    ["5 characters", "abc12"],
    ["a slash that would reach a request path", "a/../b"],
  ])("a code of %s is refused", async (_title, code) => {
    const { list, deps, toasts } = setup();
    await list.joinByCode(code);
    expect(deps.requestVoiceToken).not.toHaveBeenCalled();
    expect(toasts()).toEqual(["error:Код должен быть 6 символов"]);
  });

  it("joins by a code typed in upper case", async () => {
    const { list, requested, toasts } = setup();
    await list.joinByCode(" XY12Z9");
    expect(requested).toEqual(["vede-custom-xy12z9"]);
    expect(activeRoom(list.state)).toMatchObject({
      isOwner: false,
      isPrivateRoom: true,
      roomCode: "xy12z9",
      displayName: "Комната XY12Z9",
    });
    expect(toasts()).toContain("success:Подключился к комнате XY12Z9");
  });

  test.each([
    [
      "a ban shows the server's text",
      { success: false, error: "banned", message: "Вход запрещён владельцем" },
      "error:Вход запрещён владельцем",
    ],
    [
      "do-not-disturb shows the generic text",
      { success: false, error: "dnd", message: "Статус «Не беспокоить»" },
      "error:Не удалось подключиться",
    ],
    ["a network failure shows the generic text", { success: false, error: "network" }, "error:Не удалось подключиться"],
  ] as Array<[string, VoiceTokenResult, string]>)("member room refused: %s", async (_title, reply, toast) => {
    const { list, toasts } = setup({}, { "vede-room-99": reply });
    await list.joinVedeMemberRoom(99, "Вова");
    expect(list.state.rooms).toHaveLength(0);
    expect(toasts()).toEqual(["info:Подключение к Вова...", toast]);
  });

  test.each([
    ["own room", (l: RoomList) => l.joinMyRoom(), "error:Ошибка соединения"],
    ["private room creation", (l: RoomList) => l.createCustomRoom(), "error:Ошибка создания комнаты"],
    ["code", (l: RoomList) => l.joinByCode("abc123"), "error:Не удалось подключиться"],
  ])("a refused %s adds nothing", async (_title, join, toast) => {
    const { list, toasts } = setup({ requestVoiceToken: async () => ({ success: false, error: "not_found" }) });
    await join(list);
    expect(list.state.rooms).toHaveLength(0);
    expect(toasts().pop()).toBe(toast);
  });

  it("without a sign-in every join goes to the login view", async () => {
    const { list, deps } = setup({ token: () => null });
    await list.joinMyRoom();
    await list.createCustomRoom();
    await list.joinByCode("abc123");
    await list.joinVedeMemberRoom(1, "x");
    expect(deps.setView.mock.calls).toEqual([["login"], ["login"], ["login"], ["login"]]);
    expect(deps.requestVoiceToken).not.toHaveBeenCalled();
  });

  const JOINS: Array<[string, (l: RoomList) => Promise<void>, string]> = [
    ["the own room", (l) => l.joinMyRoom(), "vede-room-7"],
    ["a code", (l) => l.joinByCode("abc123"), "vede-custom-abc123"],
    ["a member's room", (l) => l.joinVedeMemberRoom(99, "Вова"), "vede-room-99"],
    ["a private room created", (l) => l.createCustomRoom(), "vede-custom-abcdef"],
  ];

  /** Token requests that answer only when the test says so. */
  function heldTokens() {
    const waiting = new Map<string, () => void>();
    const requestVoiceToken = vi.fn(
      (room: string) =>
        new Promise<VoiceTokenResult>((resolve) =>
          waiting.set(room, () => resolve({ success: true, token: `tok-${room}` })),
        ),
    );
    const answer = async (room: string) => {
      waiting.get(room)!();
      await new Promise((resolve) => setTimeout(resolve, 0));
    };
    return { requestVoiceToken, answer };
  }

  test.each(JOINS)(
    "a token for %s that comes after the session ended lists nothing and says nothing",
    async (_title, join, roomName) => {
      const tokens = heldTokens();
      const session = createLifetime();
      const { list, toasts } = setup({ requestVoiceToken: tokens.requestVoiceToken, session: () => session });
      const joining = join(list);
      session.end();
      await tokens.answer(roomName);
      await joining;
      expect(list.state.rooms).toEqual([]);
      expect(list.state.activeRoomId).toBeNull();
      expect(toasts().filter((toast) => !toast.endsWith("..."))).toEqual([]);
    },
  );

  test.each(JOINS.slice(0, 3))(
    "a late token for %s does not take the active room from a room chosen since",
    async (_title, join, roomName) => {
      const tokens = heldTokens();
      const { list, toasts } = setup({ requestVoiceToken: tokens.requestVoiceToken });
      list.addRoom(entry("chosen", "vede-room-1"), false);
      const joining = join(list);
      await list.openRoom("chosen");
      await tokens.answer(roomName);
      await joining;
      expect(list.state.activeRoomId).toBe("chosen");
      expect(list.state.rooms.map((room) => room.roomName)).toEqual(["vede-room-1", roomName]);
      expect(toasts().filter((toast) => toast.startsWith("success:"))).toEqual([]);
    },
  );

  it("a click on a parked room whose token comes after another click stores the token but stays inactive", async () => {
    const tokens = heldTokens();
    const { list } = setup({ requestVoiceToken: tokens.requestVoiceToken });
    list.addRoom(entry("parked", "vede-custom-aaaaaa", { token: null, isOwner: true, isPrivateRoom: true }), false);
    list.addRoom(entry("other", "vede-room-1"), false);
    const opening = list.openRoom("parked");
    await list.openRoom("other");
    await tokens.answer("vede-custom-aaaaaa");
    await opening;
    expect(list.state.activeRoomId).toBe("other");
    expect(list.state.rooms[0].token).toBe("tok-vede-custom-aaaaaa");
  });

  it("two concurrent joins of one room list it once", async () => {
    const { list } = setup();
    await Promise.all([list.joinVedeMemberRoom(5, "Пётр"), list.joinVedeMemberRoom(5, "Пётр")]);
    expect(list.state.rooms).toHaveLength(1);
  });
});

describe("leaving", () => {
  it("leaving the own room reports, clears bans, removes it and enters no other room", async () => {
    const { list, deps, toasts } = setup();
    list.addRoom(entry("other", "vede-room-2"), false);
    list.addRoom(entry("own", "vede-room-7", { isOwner: true, participantCount: 3 }), true);
    list.handleRoomParticipantsUpdate({ roomName: "vede-room-7", participantCount: 3 });
    list.leaveVoiceRoom();
    expect(deps.emitVoiceRoomLeft).toHaveBeenCalledWith("vede-room-7", 2);
    expect(deps.clearBans).toHaveBeenCalledWith("vede-room-7");
    expect(deps.onRoomDropped).toHaveBeenCalledWith("own");
    expect(list.state).toMatchObject({ activeRoomId: null, participants: [], myRoomParticipantCount: 0 });
    expect(list.state.rooms.map((room) => room.id)).toEqual(["other"]);
    expect(toasts()).toEqual(["info:Вы вышли из комнаты"]);
  });

  test.each([
    ["an owned private room", { isOwner: true, isPrivateRoom: true }, true],
    ["an owned game room", { isOwner: true, isGameRoom: true, gameRoomId: 3 }, true],
    ["a joined private room", { isOwner: false, isPrivateRoom: true }, false],
    ["a joined game room", { isOwner: false, isGameRoom: true }, false],
  ])("leaving %s", (_title, kind, parks) => {
    const { list, deps, toasts } = setup();
    list.addRoom(entry("x", "vede-custom-aaaaaa", kind), true);
    list.leaveVoiceRoom("x");
    expect(deps.emitVoiceRoomLeft).toHaveBeenCalledWith("vede-custom-aaaaaa", 0);
    expect(deps.clearBans).not.toHaveBeenCalled();
    expect(list.state.activeRoomId).toBeNull();
    expect(list.state.participants).toEqual([]);
    if (parks) {
      expect(list.state.rooms).toEqual([expect.objectContaining({ id: "x", token: null })]);
      expect(toasts()).toEqual(["info:Отключено от комнаты. Нажмите чтобы переподключиться."]);
      expect(deps.onRoomDropped).not.toHaveBeenCalled();
    } else {
      expect(list.state.rooms).toEqual([]);
      expect(toasts()).toEqual(["info:Вы вышли из комнаты"]);
    }
  });

  it("leaving the active room reports once: its connection's tear-down during the leave says nothing more", () => {
    const { list, deps } = setup();
    list.addRoom(entry("own", "vede-room-7", { isOwner: true, participantCount: 3 }), true);
    // As the rooms feature does: the active room's connection reports its tear-down when the room goes.
    list.store.subscribe((state, previous) => {
      if (previous.activeRoomId === "own" && state.activeRoomId !== "own") list.voiceDisconnecting("vede-room-7", 0);
    });
    list.leaveVoiceRoom("own");
    expect(deps.emitVoiceRoomLeft.mock.calls).toEqual([["vede-room-7", 2]]);
    list.voiceDisconnecting("vede-room-7", 1);
    expect(deps.emitVoiceRoomLeft.mock.calls).toEqual([
      ["vede-room-7", 2],
      ["vede-room-7", 1],
    ]);
  });

  test.each<[string, Reply, string | null]>([
    ["no answer", { kind: "network", error: new TypeError("Failed to fetch") }, "Failed to fetch"],
    [
      "a refusal with a text",
      { kind: "answer", ok: false, status: 403, data: { error: "Только владелец комнаты может это сделать" } },
      "Только владелец комнаты может это сделать",
    ],
    [
      "a refusal without one",
      { kind: "unreadable", ok: false, status: 502, error: new SyntaxError("Unexpected token") },
      "Status 502",
    ],
    [
      "a success whose body is not read",
      { kind: "unreadable", ok: true, status: 204, error: new SyntaxError("Unexpected end") },
      null,
    ],
  ])("clear bans answered with %s: a failure is only logged", async (_title, reply, logged) => {
    const { list, deps } = setup({ clearBans: async () => reply });
    list.addRoom(entry("own", "vede-room-7", { isOwner: true }), true);
    list.leaveVoiceRoom("own");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(deps.logError.mock.calls.map(([text, error]) => [text, (error as Error).message])).toEqual(
      logged === null ? [] : [["[Vede] Clear bans error:", logged]],
    );
    expect(list.state.rooms).toHaveLength(0);
  });

  it("a parked room fetches a new token on its next click", async () => {
    const { list, requested } = setup();
    list.addRoom(entry("p", "vede-custom-qqqqqq", { isOwner: true, isPrivateRoom: true }), true);
    list.leaveVoiceRoom("p");
    await list.openRoom("p");
    expect(requested).toEqual(["vede-custom-qqqqqq"]);
    expect(activeRoom(list.state)).toMatchObject({ id: "p", token: "tok-vede-custom-qqqqqq" });
  });

  test.each([
    ["another entry says so", "vede-custom-zzzzzz", ["error:Не удалось подключиться к комнате"]],
    ["the own room stays quiet", "vede-room-7", []],
  ])("a refused token on click: %s", async (_title, roomName, expected) => {
    const { list, toasts } = setup({}, { [roomName]: { success: false, error: "not_found" } });
    list.addRoom(entry("p", roomName, { token: null, isOwner: true, isPrivateRoom: true }), false);
    await list.openRoom("p");
    expect(list.state.activeRoomId).toBeNull();
    expect(toasts()).toEqual(expected);
  });

  it("an exception on click is logged and says Ошибка подключения", async () => {
    const { list, toasts, deps } = setup({ requestVoiceToken: async () => Promise.reject(new Error("boom")) });
    list.addRoom(entry("p", "vede-custom-zzzzzz", { token: null }), false);
    await list.openRoom("p");
    expect(list.state.activeRoomId).toBeNull();
    expect(toasts()).toEqual(["error:Ошибка подключения"]);
    expect(deps.logError).toHaveBeenCalledWith("Error", expect.any(Error));
  });
});

describe("dropped by the server and occupancy", () => {
  it("kicked: removes the active entry without a leave report and enters no other room", () => {
    const { list, deps, toasts } = setup();
    list.addRoom(entry("a", "vede-room-1"), false);
    list.addRoom(entry("b", "vede-room-2"), true);
    list.handleKicked();
    expect(list.state.rooms.map((room) => room.id)).toEqual(["a"]);
    expect(list.state.activeRoomId).toBeNull();
    expect(deps.emitVoiceRoomLeft).not.toHaveBeenCalled();
    expect(toasts()).toEqual(["error:Вас удалили из комнаты"]);
  });

  it("reports of the voice connection become voice-room events", () => {
    const { list, deps } = setup();
    list.addRoom(entry("own", "vede-room-7", { isOwner: true }), true);
    const people = [
      { identity: "7", name: "Аня", isSpeaking: false, isMuted: false, isVeriv: true },
      { identity: "8", name: "Боб", isSpeaking: true, isMuted: false, isVeriv: false },
    ];
    list.voiceParticipantsChanged("own", people);
    list.voiceParticipantCountChanged("own", 2);
    expect(deps.emitVoiceRoomJoined.mock.calls).toEqual([
      ["vede-room-7", 2],
      ["vede-room-7", 2],
    ]);
    expect(list.state.participants).toEqual(people);
    expect(list.state.rooms[0]).toMatchObject({ participants: people, participantCount: 2 });
    list.voiceDisconnecting("vede-room-7", 1);
    expect(deps.emitVoiceRoomLeft).toHaveBeenCalledWith("vede-room-7", 1);
    expect(list.state.myRoomParticipantCount).toBe(1);
  });

  it("a parked room counts those left in it; its connection going down reports nothing more", () => {
    const { list, deps } = setup();
    list.addRoom(entry("priv", "vede-custom-abc123", { isOwner: true, isPrivateRoom: true }), true);
    const me = [{ identity: "7", name: "Аня", isSpeaking: false, isMuted: false, isVeriv: true }];
    list.voiceParticipantsChanged("priv", me);
    list.leaveVoiceRoom("priv");
    deps.emitVoiceRoomJoined.mockClear();
    // What a LiveKit room says while it disconnects.
    list.voiceParticipantsChanged("priv", me);
    list.voiceParticipantCountChanged("priv", 1);
    expect(deps.emitVoiceRoomJoined).not.toHaveBeenCalled();
    expect(list.state.rooms[0]).toMatchObject({ token: null, participants: [], participantCount: 0 });
  });

  it("count events update listed rooms and the own-room count even when the own room is not listed", () => {
    const { list } = setup();
    list.addRoom(entry("m", "vede-room-2"), false);
    list.handleRoomParticipantsUpdate({ roomName: "vede-room-2", participantCount: 3 });
    list.handleRoomParticipantsUpdate({ roomName: "vede-room-7", participantCount: 2 });
    expect(list.state.rooms[0].participantCount).toBe(3);
    expect(list.state.myRoomParticipantCount).toBe(2);
    list.handleRoomUserDisconnected({ username: "x", roomName: "vede-room-2" });
    list.handleRoomUserDisconnected({ username: "x", roomName: "vede-room-7" });
    list.handleRoomUserDisconnected({ username: "x", roomName: "vede-room-7" });
    list.handleRoomUserDisconnected({ username: "x", roomName: "vede-room-7" });
    expect(list.state.rooms[0].participantCount).toBe(2);
    expect(list.state.myRoomParticipantCount).toBe(0);
  });

  it("count events of rooms the player is not in change nothing, so nothing is drawn again", () => {
    const { list } = setup();
    list.addRoom(entry("m", "vede-room-2"), false);
    const changes = vi.fn();
    list.store.subscribe(changes);
    list.handleRoomParticipantsUpdate({ roomName: "vede-room-30", participantCount: 3 });
    list.handleRoomUserDisconnected({ username: "x", roomName: "vede-room-30" });
    expect(changes).not.toHaveBeenCalled();
    expect(list.state.rooms[0].participantCount).toBe(0);
  });

  it("sign-out empties everything and drops every chat", () => {
    const { list, deps } = setup();
    fill(list, 3);
    list.setActiveRoomId("r1");
    list.clear();
    expect(list.state).toEqual({ rooms: [], activeRoomId: null, participants: [], myRoomParticipantCount: 0 });
    expect(deps.onRoomDropped).toHaveBeenCalledTimes(3);
  });
});

describe("room codes", () => {
  test.each([
    ["upper case becomes lower case", "AbC", "abc"],
    ["other characters are dropped", "a-b_c д1!", "abc1"],
    ["at most six characters", "abcdefgh", "abcdef"],
  ])("the field: %s", (_title, typed, kept) => {
    expect(sanitizeRoomCode(typed)).toBe(kept);
  });

  it("drawn codes skip biased bytes and use the whole alphabet", () => {
    const bytes = [255, 252, 0, 35, 36, 71, 251, 10];
    const code = drawRoomCode((count) => Uint8Array.from(bytes.splice(0, count)));
    expect(code).toBe("a9a99k");
  });
});
