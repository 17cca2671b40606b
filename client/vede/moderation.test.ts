import { describe, expect, it, test, vi } from "vitest";
import { Moderation, type ModerationDeps } from "./moderation";
import { RoomList } from "./roomList";
import type { RoomRecord } from "../foundation/contracts";
import type { Reply } from "../foundation/api/http";
import { createLifetime } from "../foundation/lifetime";

const OK: Reply = { kind: "answer", ok: true, status: 200, data: {} };
const NETWORK: Reply = { kind: "network", error: new TypeError("Failed to fetch") };

function setup(answer: Reply = OK) {
  const roomList = new RoomList({
    token: () => "s",
    session: () => createLifetime(),
    guest: () => ({ id: 7 }),
    requestVoiceToken: async () => ({ success: true, token: "t" }),
    clearBans: async () => ({ kind: "answer", ok: true, status: 200, data: {} }) as const,
    emitVoiceRoomJoined: () => undefined,
    emitVoiceRoomLeft: () => undefined,
    showToast: () => undefined,
    setView: () => undefined,
    onRoomDropped: vi.fn(),
  });
  const respond = async () => answer;
  const deps = {
    roomList,
    token: () => "s",
    kick: vi.fn(respond),
    mute: vi.fn(respond),
    deleteGameRoom: vi.fn(async (): Promise<Reply> => OK),
    deleteLfgPost: vi.fn(async (): Promise<Reply> => OK),
    posts: () => [
      { id: 1, guest_id: 8, room_name: "game-x" },
      { id: 2, guest_id: "7", room_name: "game-x" },
    ],
    removePost: vi.fn(),
    showToast: vi.fn(),
    logError: vi.fn(),
  } satisfies ModerationDeps;
  return { moderation: new Moderation(deps), deps, roomList };
}

const entry = (id: string, extra: Partial<RoomRecord>): RoomRecord => ({
  id,
  roomName: `name-${id}`,
  token: "t",
  gameName: null,
  displayName: id,
  isOwner: true,
  participantCount: 0,
  participants: [],
  ...extra,
});

const people = [
  { identity: "7", name: "Аня", isSpeaking: false, isMuted: false, isVeriv: true },
  { identity: "8", name: "Боб", isSpeaking: false, isMuted: false, isVeriv: false },
];

describe("kick and mute", () => {
  test.each([
    ["kick succeeds", "kickUser", OK, "8", ["Боб удалён из комнаты", "success"]],
    ["mute succeeds", "muteParticipant", OK, "8", ["Боб заглушен", "success"]],
    ["an unknown identity is named by itself", "muteParticipant", OK, "zz", ["zz заглушен", "success"]],
    [
      "refused with a text",
      "kickUser",
      { kind: "answer", ok: false, status: 403, data: { error: "Нельзя" } },
      "8",
      ["Нельзя", "error"],
    ],
    [
      "refused without a text",
      "muteParticipant",
      { kind: "answer", ok: false, status: 500, data: {} },
      "8",
      ["Ошибка", "error"],
    ],
    [
      "an unreadable body",
      "kickUser",
      { kind: "unreadable", ok: true, status: 200, error: new Error("json") },
      "8",
      ["Ошибка соединения", "error"],
    ],
    ["no answer", "kickUser", NETWORK, "8", ["Ошибка соединения", "error"]],
  ] as Array<[string, "kickUser" | "muteParticipant", Reply, string, [string, string]]>)(
    "%s",
    async (_title, action, answer, identity, toast) => {
      const { moderation, deps, roomList } = setup(answer);
      roomList.addRoom(entry("own", { roomName: "vede-room-7" }), true);
      roomList.updateRoomParticipants("own", people);
      await moderation[action](identity);
      const request = action === "kickUser" ? deps.kick : deps.mute;
      expect(request).toHaveBeenCalledWith(identity, "vede-room-7");
      expect(deps.showToast.mock.calls).toEqual([toast]);
    },
  );

  it("does nothing without an active room", async () => {
    const { moderation, deps } = setup();
    await moderation.kickUser("8");
    expect(deps.kick).not.toHaveBeenCalled();
  });
});

describe("closing rooms", () => {
  it("closing the active owned game room deletes it and the own post and leaves no active room", async () => {
    const { moderation, deps, roomList } = setup();
    roomList.addRoom(entry("other", {}), false);
    const game = entry("game", { roomName: "game-x", isGameRoom: true, gameRoomId: 42 });
    roomList.addRoom(game, true);
    await moderation.closeGameRoom(game, 7);
    expect(deps.deleteGameRoom).toHaveBeenCalledWith(42);
    expect(deps.deleteLfgPost).toHaveBeenCalledWith(2);
    expect(deps.removePost).toHaveBeenCalledWith(2);
    expect(roomList.state.rooms.map((room) => room.id)).toEqual(["other"]);
    expect(roomList.state.activeRoomId).toBeNull();
    expect(deps.showToast.mock.calls).toEqual([["Комната закрыта", "success"]]);
  });

  test.each<[string, Reply, unknown]>([
    ["no answer", NETWORK, expect.any(TypeError)],
    [
      "a refusal",
      { kind: "answer", ok: false, status: 500, data: {} },
      expect.objectContaining({ message: "Status 500" }),
    ],
  ])("a post delete that fails with %s is logged and the room still closes", async (_title, reply, logged) => {
    const { moderation, deps, roomList } = setup();
    deps.deleteLfgPost.mockResolvedValue(reply);
    const game = entry("game", { roomName: "game-x", isGameRoom: true, gameRoomId: 42 });
    roomList.addRoom(game, true);
    await moderation.closeGameRoom(game, 7);
    await Promise.resolve();
    expect(deps.logError).toHaveBeenCalledWith("[Vede LFG] Close post error:", logged);
    expect(deps.removePost).toHaveBeenCalledWith(2);
    expect(roomList.state.rooms).toEqual([]);
    expect(deps.showToast.mock.calls).toEqual([["Комната закрыта", "success"]]);
  });

  test.each<[string, Reply, string]>([
    ["no answer", NETWORK, "Ошибка закрытия комнаты"],
    [
      "a refusal with a text",
      { kind: "answer", ok: false, status: 403, data: { error: "Только владелец комнаты может это сделать" } },
      "Только владелец комнаты может это сделать",
    ],
    [
      "a refusal without one",
      { kind: "unreadable", ok: false, status: 502, error: new SyntaxError("json") },
      "Ошибка закрытия комнаты",
    ],
  ])("a game-room delete that fails with %s says so and keeps the room and the post", async (_title, reply, toast) => {
    const { moderation, deps, roomList } = setup();
    deps.deleteGameRoom.mockResolvedValue(reply);
    const game = entry("game", { roomName: "game-x", isGameRoom: true, gameRoomId: 42 });
    roomList.addRoom(game, true);
    await moderation.closeGameRoom(game, 7);
    expect(deps.showToast.mock.calls).toEqual([[toast, "error"]]);
    expect(roomList.state).toMatchObject({ rooms: [game], activeRoomId: "game" });
    expect(deps.deleteLfgPost).not.toHaveBeenCalled();
    expect(deps.removePost).not.toHaveBeenCalled();
  });

  it("closing the active owned private room kicks the others one by one and enters no other room", async () => {
    const { moderation, deps, roomList } = setup();
    roomList.addRoom(entry("first", {}), false);
    const priv = entry("priv", { roomName: "vede-custom-abc123", isPrivateRoom: true });
    roomList.addRoom(priv, true);
    roomList.updateRoomParticipants("priv", [
      ...people,
      { identity: "9", name: "Вика", isSpeaking: false, isMuted: true, isVeriv: false },
      {},
    ]);
    deps.kick.mockResolvedValueOnce(NETWORK);
    await moderation.closePrivateRoom(priv);
    expect(deps.kick.mock.calls).toEqual([
      ["8", "vede-custom-abc123"],
      ["9", "vede-custom-abc123"],
    ]);
    expect(roomList.state.activeRoomId).toBeNull();
    expect(deps.showToast.mock.calls).toEqual([["Комната закрыта", "success"]]);
  });

  test.each([
    ["a joined private room", "closePrivateRoom", { isOwner: false, isPrivateRoom: true }],
    ["a member's room as a game room", "closeGameRoom", { isOwner: true }],
  ] as const)("%s cannot be closed", async (_title, action, extra) => {
    const { moderation, deps, roomList } = setup();
    const target = entry("x", extra);
    roomList.addRoom(target, true);
    await moderation[action](target, 7);
    expect(roomList.state.rooms).toHaveLength(1);
    expect(deps.showToast).not.toHaveBeenCalled();
  });
});
