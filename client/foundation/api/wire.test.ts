import { expect, test } from "vitest";
import { sameId } from "./wire";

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
