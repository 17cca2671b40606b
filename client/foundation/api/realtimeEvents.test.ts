import { describe, expect, test, vi } from "vitest";
import { deliver, REALTIME_EVENTS, type RealtimeEventName } from "./realtimeEvents";
import { MAX_COUNT } from "./wire";

const POST = { id: 3, guest_id: 7, game: "Rust", map: "Остров", team_size: 4, nickname: "Аня" };

describe("readers", () => {
  test.each<[string, RealtimeEventName, unknown, unknown]>([
    ["a post", "onNewPost", POST, POST],
    ["a post whose room name could leave its path loses it", "onNewPost", { ...POST, room_name: "a/b" }, POST],
    ["a post without an id", "onNewPost", { game: "CS2" }, null],
    ["a post whose id could leave its path", "onNewPost", { ...POST, id: "../auth/logout" }, null],
    ["no post", "onNewPost", null, null],
    ["a post without the size of its team", "onNewPost", { ...POST, team_size: "4" }, null],
    [
      "a post whose names and flag are not what they say shows them as texts and a flag",
      "onNewPost",
      { ...POST, nickname: JSON.parse('{"toString": 1}'), vede_name: ["Клуб"], visibility: 1, has_password: 0 },
      { ...POST, nickname: "", has_password: false },
    ],
    ["a player count", "onUpdatePost", { id: "3", current_players: 2, game: "DayZ" }, { id: "3", current_players: 2 }],
    ["a negative player count, as none", "onUpdatePost", { id: 3, current_players: -4 }, { id: 3, current_players: 0 }],
    ["a player count that is no whole number", "onUpdatePost", { id: 3, current_players: 2.5 }, null],
    ["a player count without a post", "onUpdatePost", { current_players: 2 }, null],
    ["a closed post", "onClosedPost", { id: 3, reason: "full" }, { id: 3 }],
    ["a closed post without an id", "onClosedPost", { id: { n: 3 } }, null],
    [
      "a member who came online",
      "onVedeMemberStatus",
      { guestId: 9, nickname: "Вика", status: "idle", isOnline: true },
      { guestId: 9, nickname: "Вика", status: "idle", isOnline: true },
    ],
    [
      "a member without a status or a nickname",
      "onVedeMemberStatus",
      { guestId: "9", status: "", isOnline: "yes" },
      { guestId: "9", nickname: "", isOnline: false },
    ],
    ["a member status without a guest", "onVedeMemberStatus", { guestId: null, isOnline: true }, null],
    ["a member whose id cannot name his room", "onVedeMemberStatus", { guestId: "9/../1", isOnline: true }, null],
    [
      "a member whose nickname cannot become text",
      "onVedeMemberStatus",
      { guestId: 9, nickname: JSON.parse('{"toString": 1, "valueOf": 1}'), isOnline: true },
      { guestId: 9, nickname: "", isOnline: true },
    ],
    [
      "a snapshot keeps the members it can name",
      "onVedeMembersSnapshot",
      {
        members: [
          { id: 8, nickname: "Боб", status: "dnd" },
          "Вика",
          { nickname: "Гоша" },
          { id: "10", nickname: 5 },
          { id: "", nickname: "Пустой" },
        ],
      },
      {
        members: [
          { id: 8, nickname: "Боб", status: "dnd" },
          { id: "10", nickname: "5" },
        ],
      },
    ],
    ["a snapshot without a member list", "onVedeMembersSnapshot", { members: "nobody" }, null],
    [
      "a room count held at the cap",
      "onRoomParticipantsUpdate",
      { roomName: "vede-room-7", participantCount: 1e15 },
      { roomName: "vede-room-7", participantCount: MAX_COUNT },
    ],
    [
      "a room count that is a text",
      "onRoomParticipantsUpdate",
      { roomName: "vede-room-7", participantCount: "7" },
      null,
    ],
    ["a room count without a room", "onRoomParticipantsUpdate", { participantCount: 2 }, null],
    [
      "a player who left a room",
      "onRoomUserDisconnected",
      { roomName: "vede-room-3", username: "Вася" },
      { roomName: "vede-room-3", username: "Вася" },
    ],
    [
      "a player without a name who left",
      "onRoomUserDisconnected",
      { roomName: "vede-room-3", username: 4 },
      { roomName: "vede-room-3" },
    ],
    ["a departure without a room", "onRoomUserDisconnected", { username: "Вася" }, null],
    ["a mute by a named owner", "onRoomMuted", { by: "Вова" }, { by: "Вова" }],
    ["a mute by a name that is not a text", "onRoomMuted", { by: 3 }, {}],
    ["a mute without a payload", "onRoomMuted", null, {}],
    ["an online count", "onOnlineCountUpdate", { count: 12 }, { count: 12 }],
    ["an online count that is a text", "onOnlineCountUpdate", { count: "12" }, null],
    ["a club count held at the cap", "onVedeOnlineCountUpdate", { count: 1e12 }, { count: MAX_COUNT }],
    ["no club count", "onVedeOnlineCountUpdate", "4", null],
  ])("%s", (_title, name, payload, read) => {
    expect(REALTIME_EVENTS[name].read(payload)).toEqual(read);
  });

  test("every event has its own name on the channel", () => {
    const wires = Object.values(REALTIME_EVENTS).map((contract) => contract.wire);
    expect(new Set(wires).size).toBe(wires.length);
  });
});

describe("deliver", () => {
  test("hands the read payload to each handler of its event, in order", () => {
    const order: string[] = [];
    deliver("onClosedPost", { id: 3, extra: true }, [
      { onClosedPost: (closed) => order.push("first:" + JSON.stringify(closed)) },
      undefined,
      { onNewPost: () => order.push("wrong event") },
      { onClosedPost: (closed) => order.push("second:" + JSON.stringify(closed)) },
    ]);
    expect(order).toEqual(['first:{"id":3}', 'second:{"id":3}']);
  });

  test("a payload its reader refuses reaches no handler", () => {
    const handler = vi.fn();
    deliver("onClosedPost", { reason: "full" }, [{ onClosedPost: handler }]);
    expect(handler).not.toHaveBeenCalled();
  });
});
