import { describe, expect, test } from "vitest";
import { countdownView, panelTitle } from "./panelText";
import type { RoomRecord } from "../foundation/contracts";

const room = (extra: Partial<RoomRecord>): RoomRecord => ({
  id: "r",
  roomName: "n",
  token: "t",
  gameName: null,
  displayName: "",
  isOwner: false,
  participantCount: 0,
  participants: [],
  ...extra,
});

describe("room panel texts", () => {
  test.each([
    ["no active room", null, "Моя комната"],
    ["a game room", room({ isGameRoom: true, gameName: "CS2", displayName: "CS2 • LFG" }), "CS2 — Игровая комната"],
    ["a game room without a game", room({ isGameRoom: true }), "Поиск команды — Игровая комната"],
    ["a named room", room({ displayName: "Комната ABC123" }), "Комната ABC123"],
    ["an owned room without a name", room({ isOwner: true }), "Моя комната"],
    ["someone else's room without a name", room({}), "Комната"],
  ])("title of %s", (_title, candidate, text) => {
    expect(panelTitle(candidate)).toBe(text);
  });

  test.each([
    [
      "a game room waits for participants",
      room({ isGameRoom: true }),
      245000,
      { text: "Ожидание участников 4:05", warning: true },
    ],
    ["a private room closes", room({ isPrivateRoom: true }), 400000, { text: "Закрытие через 6:40", warning: false }],
    ["no timer, no countdown", room({ isGameRoom: true }), null, null],
    ["a member's room never counts down", room({}), 1000, null],
  ])("countdown: %s", (_title, candidate, ms, expected) => {
    expect(countdownView(candidate, ms)).toEqual(expected);
  });
});
