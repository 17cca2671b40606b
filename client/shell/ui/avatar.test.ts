import { expect, test } from "vitest";
import { avatarLetter } from "./avatar";

test.each([
  ["a Cyrillic letter, upper-cased", "ёжик", "Ё"],
  ["an emoji outside the first plane", "😀 Макс", "😀"],
  ["an emoji joined of several", "👨‍👩‍👧 Семья", "👨‍👩‍👧"],
  ["an emoji with a skin tone", "👍🏽 ок", "👍🏽"],
  ["a flag", "🇷🇺 Иван", "🇷🇺"],
  ["a letter with a combining accent", "e\u0301lan", "E\u0301"],
  ["an empty name", "", ""],
])("%s", (_title, name, letter) => {
  expect(avatarLetter(name)).toBe(letter);
});
