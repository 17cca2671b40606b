import { expect, test } from "vitest";
import { MAX_COUNT, readCount, readGuest, readMember, readRoomStatus, readVede, sameId } from "./wire";

test.each<[string, unknown, unknown, boolean]>([
  ["a number and its text", 7, "7", true],
  ["two equal texts", "abc", "abc", true],
  ["different ids", 7, 8, false],
  ["a missing id and its text", undefined, "undefined", false],
  ["null and its text", "null", null, false],
  ["two missing ids", null, null, false],
  ["two objects that print alike", { id: 1 }, { id: 2 }, false],
])("sameId: %s", (_, a, b, same) => {
  expect(sameId(a, b)).toBe(same);
  expect(sameId(b, a)).toBe(same);
});

test.each<[string, unknown, ReturnType<typeof readGuest>]>([
  [
    "a guest with a number id",
    { id: 7, nickname: "Аня", status: "dnd", extra: 1 },
    { id: 7, nickname: "Аня", status: "dnd" },
  ],
  ["a guest with a word id and no status", { id: "g-7", nickname: "Аня" }, { id: "g-7", nickname: "Аня" }],
  [
    "a status the client does not know is left out",
    { id: 7, nickname: "Аня", status: "away" },
    { id: 7, nickname: "Аня" },
  ],
  ["no id", { nickname: "Аня" }, null],
  ["an id that is an object", { id: { n: 7 }, nickname: "Аня" }, null],
  ["an id that could leave a room name", { id: "7/../8", nickname: "Аня" }, null],
  ["a fractional id", { id: 7.5, nickname: "Аня" }, null],
  ["a nickname that is not a text", { id: 7, nickname: 42 }, null],
  ["no nickname", { id: 7 }, null],
  ["not a record", "Аня", null],
  ["null", null, null],
])("readGuest: %s", (_, value, guest) => {
  expect(readGuest(value)).toEqual(guest);
});

test.each<[string, unknown, ReturnType<typeof readVede>]>([
  ["a club", { id: 1, name: "Клуб" }, { id: 1, name: "Клуб" }],
  ["a club whose name is not a text keeps its id", { id: 1, name: ["x"] }, { id: 1, name: "" }],
  ["no id", { name: "Клуб" }, null],
  ["absent", undefined, null],
])("readVede: %s", (_, value, vede) => {
  expect(readVede(value)).toEqual(vede);
});

test.each<[string, unknown, number | undefined]>([
  ["a count", 3, 3],
  ["zero", 0, 0],
  ["a negative count is none", -2, 0],
  ["a huge count is held at the cap", 1e12, MAX_COUNT],
  ["infinity", Infinity, undefined],
  ["a fraction", 2.5, undefined],
  ["a text", "3", undefined],
  ["nothing", undefined, undefined],
])("readCount: %s", (_, value, count) => {
  expect(readCount(value)).toBe(count);
});

test.each<[string, unknown, ReturnType<typeof readRoomStatus>]>([
  [
    "an open room",
    { participant_count: 1, time_remaining_ms: 400000, status: "open" },
    { participant_count: 1, time_remaining_ms: 400000, status: "open" },
  ],
  ["a private room that is gone", { exists: false }, { participant_count: 0, time_remaining_ms: null, exists: false }],
  [
    "a count that is a text, as none",
    { participant_count: "5", time_remaining_ms: 0 },
    { participant_count: 0, time_remaining_ms: 0 },
  ],
  [
    "a time that is a text, as no time",
    { participant_count: 1, time_remaining_ms: "400000" },
    { participant_count: 1, time_remaining_ms: null },
  ],
  [
    "a time that is not finite, as no time",
    { time_remaining_ms: Number.NaN },
    { participant_count: 0, time_remaining_ms: null },
  ],
  [
    "a status and a flag that are not what they say",
    { status: 1, exists: "no" },
    { participant_count: 0, time_remaining_ms: null },
  ],
  ["not a record", null, null],
])("readRoomStatus: %s", (_, value, status) => {
  expect(readRoomStatus(value)).toEqual(status);
});

test.each<[string, unknown, ReturnType<typeof readMember>]>([
  [
    "a member keeps what the server sends besides",
    { id: 8, nickname: "Боб", status: "dnd", pcNumber: "ПК 3", level: 4 },
    { id: 8, nickname: "Боб", status: "dnd", pcNumber: "ПК 3", level: 4 },
  ],
  ["a nickname that is a number, in digits", { id: "8", nickname: 42 }, { id: "8", nickname: "42" }],
  [
    "a nickname and a PC label that cannot become text, as none",
    { id: 8, nickname: JSON.parse('{"toString": 1}'), pcNumber: { n: 3 }, status: "" },
    { id: 8, nickname: "" },
  ],
  ["no id", { nickname: "Боб" }, undefined],
  ["an id that could leave a room name", { id: "8/../7", nickname: "Боб" }, undefined],
  ["not a record", "Боб", undefined],
])("readMember: %s", (_, value, member) => {
  expect(readMember(value)).toEqual(member);
});
