import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import type { RoomRecord } from "../foundation/contracts";
import {
  RoomStatusWatch,
  decideStatus,
  formatCountdown,
  statusRequestFor,
  type StatusDecision,
  type StatusRequest,
} from "./roomStatusPoller";
import { TEXTS } from "./texts";
import type { RoomStatus } from "../foundation/api/wire";
import type { Reply } from "../foundation/api/http";

const room = (extra: Partial<RoomRecord>): RoomRecord => ({
  id: "g1",
  roomName: "game-abc",
  token: "t",
  gameName: "Tarkov",
  displayName: "Tarkov • LFG",
  isOwner: true,
  participantCount: 0,
  participants: [],
  ...extra,
});
const GAME = room({ isGameRoom: true, gameRoomId: 42 });
const PRIVATE = room({ id: "p1", roomName: "vede-custom-abc123", isPrivateRoom: true, gameName: null });

function setup(answers: Reply[]) {
  const requests: StatusRequest[] = [];
  const deps = {
    getStatus: vi.fn(async (request: StatusRequest) => {
      requests.push(request);
      return answers.length > 1 ? answers.shift()! : answers[0];
    }),
    isConfigured: () => true,
    appendSystemMessage: vi.fn(),
    removeRoom: vi.fn(),
    showToast: vi.fn(),
    now: () => 777,
    logError: vi.fn(),
  };
  const watch = new RoomStatusWatch(deps);
  deps.removeRoom.mockImplementation(() => watch.setActiveRoom(null));
  return { watch, deps, requests };
}
const ok = (data: Record<string, unknown>): Reply => ({ kind: "answer", ok: true, status: 200, data });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("which request the poller sends", () => {
  test.each([
    ["a game room with its id", GAME, { kind: "gameRoom", gameRoomId: 42 }],
    [
      "a game room without an id, by name",
      room({ isGameRoom: true, gameRoomId: null, roomName: "vede-lfg-9" }),
      { kind: "byRoom", roomName: "vede-lfg-9" },
    ],
    ["a game room with a foreign name", room({ isGameRoom: true, gameRoomId: null, roomName: "other" }), null],
    ["a private room", PRIVATE, { kind: "privateRoom", roomName: "vede-custom-abc123" }],
    ["a member's room", room({ roomName: "vede-room-3", gameName: null }), null],
    ["no room", null, null],
  ])("%s", (_title, candidate, expected) => {
    expect(statusRequestFor(candidate)).toEqual(expected);
  });
});

describe("what a status answer means", () => {
  const BY_ID: StatusRequest = { kind: "gameRoom", gameRoomId: 42 };
  const BY_CODE: StatusRequest = { kind: "privateRoom", roomName: "vede-custom-abc123" };
  const status = (extra: Partial<RoomStatus>): RoomStatus => ({
    participant_count: 1,
    time_remaining_ms: null,
    ...extra,
  });
  const countdown = (roomTimer: number | null, warn: boolean, closing: string | null): StatusDecision => ({
    kind: "countdown",
    roomTimer,
    warn,
    closing,
  });
  test.each<[string, StatusRequest, RoomStatus, boolean, StatusDecision]>([
    [
      "a private room that is gone",
      BY_CODE,
      status({ exists: false }),
      false,
      { kind: "gone", message: TEXTS.roomDeleted },
    ],
    ["a game room is never gone by that flag", BY_ID, status({ exists: false }), false, countdown(null, false, null)],
    [
      "two people stop the countdown",
      BY_ID,
      status({ participant_count: 2, time_remaining_ms: 1000 }),
      true,
      { kind: "busy" },
    ],
    ["two people in a private room too", BY_CODE, status({ participant_count: 2 }), false, { kind: "busy" }],
    [
      "time well above five minutes",
      BY_ID,
      status({ time_remaining_ms: 400000 }),
      false,
      countdown(400000, false, null),
    ],
    [
      "five minutes left, warned for the first time",
      BY_ID,
      status({ time_remaining_ms: 300000 }),
      false,
      countdown(300000, true, null),
    ],
    [
      "five minutes left, warned before",
      BY_ID,
      status({ time_remaining_ms: 300000 }),
      true,
      countdown(300000, false, null),
    ],
    [
      "no time left closes, with the warning not given yet",
      BY_ID,
      status({ time_remaining_ms: 0 }),
      false,
      countdown(0, true, TEXTS.roomClosedForInactivity),
    ],
    [
      "a closed status closes",
      BY_CODE,
      status({ time_remaining_ms: 60000, status: "closed" }),
      true,
      countdown(60000, false, TEXTS.roomClosedForInactivity),
    ],
    [
      "a closed status without a time closes",
      BY_ID,
      status({ status: "closed" }),
      false,
      countdown(null, false, TEXTS.roomClosedForInactivity),
    ],
    ["no time is no countdown", BY_ID, status({ status: "open" }), false, countdown(null, false, null)],
  ])("%s", (_title, request, answer, warningShown, decision) => {
    expect(decideStatus(request, answer, warningShown)).toEqual(decision);
  });
});

describe("room status poller", () => {
  it("counts down, warns once at five minutes and hides the countdown at two participants", async () => {
    const { watch, deps } = setup([ok({ participant_count: 1, time_remaining_ms: 400000 })]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.state.roomTimer).toBe(400000);
    expect(formatCountdown(watch.state.roomTimer!)).toBe("6:40");
    await vi.advanceTimersByTimeAsync(3000);
    expect(watch.state.roomTimer).toBe(397000);

    deps.getStatus.mockResolvedValue(ok({ participant_count: 1, time_remaining_ms: 300000 }));
    await vi.advanceTimersByTimeAsync(2000);
    expect(watch.state).toEqual({ roomTimer: 300000, warningShown: true });
    await vi.advanceTimersByTimeAsync(10000);
    expect(deps.appendSystemMessage).toHaveBeenCalledTimes(1);
    expect(deps.appendSystemMessage).toHaveBeenCalledWith("g1", {
      id: "warning-777",
      text: "⚠️ Комната закроется через 5 минут из-за неактивности",
      sender: "Система",
      timestamp: 777,
      isSystem: true,
      isWarning: true,
    });

    deps.getStatus.mockResolvedValue(ok({ participant_count: 2, time_remaining_ms: 250000 }));
    await vi.advanceTimersByTimeAsync(5000);
    expect(watch.state).toEqual({ roomTimer: null, warningShown: false });
  });

  test.each([
    ["no time left", { participant_count: 1, time_remaining_ms: 0 }],
    ["a closed status", { participant_count: 0, time_remaining_ms: 60000, status: "closed" }],
    ["a closed status without a time", { participant_count: 0, time_remaining_ms: null, status: "closed" }],
  ])("%s closes the room exactly once", async (_title, body) => {
    const { watch, deps } = setup([ok(body)]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(20000);
    expect(deps.showToast.mock.calls).toEqual([["Комната закрыта из-за неактивности", "error"]]);
    expect(deps.removeRoom.mock.calls).toEqual([["g1"]]);
    expect(watch.state.roomTimer).toBeNull();
  });

  test.each([
    [
      "a count that is a text does not stop the countdown",
      { participant_count: "5", time_remaining_ms: 400000 },
      400000,
    ],
    ["a time that is not a number is no countdown", { participant_count: 1, time_remaining_ms: "400000" }, null],
    ["a time that is not finite is no countdown", { participant_count: 1, time_remaining_ms: Number.NaN }, null],
  ])("%s", async (_title, body, timer) => {
    const { watch, deps } = setup([ok(body)]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.state.roomTimer).toBe(timer);
    expect(deps.removeRoom).not.toHaveBeenCalled();
  });

  it("a check still waiting for the server makes the next turns skip; its closure comes once", async () => {
    const { watch, deps } = setup([ok({ participant_count: 1, time_remaining_ms: 0 })]);
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    deps.getStatus.mockImplementation(async () => {
      await gate;
      return ok({ participant_count: 1, time_remaining_ms: 0 });
    });
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(15000);
    expect(deps.getStatus).toHaveBeenCalledTimes(1);
    release();
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.showToast).toHaveBeenCalledTimes(1);
  });

  it("another room starts fresh: no countdown and no warning carried over", async () => {
    const { watch, deps } = setup([ok({ participant_count: 1, time_remaining_ms: 200000 })]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.state).toEqual({ roomTimer: 200000, warningShown: true });
    deps.getStatus.mockImplementation(() => new Promise(() => undefined));
    watch.setActiveRoom(room({ id: "g2", roomName: "game-other", isGameRoom: true, gameRoomId: 43 }));
    expect(watch.state).toEqual({ roomTimer: null, warningShown: false });
    await vi.advanceTimersByTimeAsync(3000);
    expect(watch.state).toEqual({ roomTimer: null, warningShown: false });
    expect(deps.appendSystemMessage).toHaveBeenCalledTimes(1);
  });

  it("a private room is first checked one interval later and removed when gone", async () => {
    const { watch, deps } = setup([ok({ exists: false })]);
    watch.setActiveRoom(PRIVATE);
    await vi.advanceTimersByTimeAsync(4999);
    expect(deps.getStatus).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(deps.getStatus).toHaveBeenCalledWith({ kind: "privateRoom", roomName: "vede-custom-abc123" });
    expect(deps.showToast.mock.calls).toEqual([["Комната удалена", "error"]]);
    expect(deps.removeRoom).toHaveBeenCalledWith("p1");
    await vi.advanceTimersByTimeAsync(20000);
    expect(deps.getStatus).toHaveBeenCalledTimes(1);
  });

  it("a refused status hides the countdown; a lost answer keeps counting from the last value", async () => {
    const { watch, deps } = setup([ok({ participant_count: 1, time_remaining_ms: 400000 })]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(0);
    deps.getStatus.mockResolvedValue({ kind: "network", error: new TypeError("Failed to fetch") });
    await vi.advanceTimersByTimeAsync(5000);
    expect(watch.state.roomTimer).toBe(395000);
    expect(deps.logError).toHaveBeenCalledWith("[RoomTimer] Status check error:", expect.any(TypeError));
    deps.getStatus.mockResolvedValue({ kind: "answer", ok: false, status: 404, data: {} });
    await vi.advanceTimersByTimeAsync(5000);
    expect(watch.state.roomTimer).toBeNull();
  });

  it("switching to a plain room stops both timers and clears the countdown", async () => {
    const { watch, deps } = setup([ok({ participant_count: 1, time_remaining_ms: 100000 })]);
    watch.setActiveRoom(GAME);
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.state.warningShown).toBe(true);
    watch.setActiveRoom(room({ id: "own", roomName: "vede-room-1" }));
    const calls = deps.getStatus.mock.calls.length;
    await vi.advanceTimersByTimeAsync(30000);
    expect(deps.getStatus).toHaveBeenCalledTimes(calls);
    expect(watch.state).toEqual({ roomTimer: null, warningShown: false });
    expect(vi.getTimerCount()).toBe(0);
  });
});
