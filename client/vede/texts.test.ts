import { expect, test } from "vitest";
import { TEXTS } from "./texts";

// The word as the text has it stays for the many-form; one and few take their own.
test.each([
  [0, "0 участников", "Максимум 0 комнат", "+0 игроков"],
  [1, "1 участник", "Максимум 1 комната", "+1 игрока"],
  [2, "2 участника", "Максимум 2 комнаты", "+2 игрока"],
  [5, "5 участников", "Максимум 5 комнат", "+5 игроков"],
  [11, "11 участников", "Максимум 11 комнат", "+11 игроков"],
  [21, "21 участник", "Максимум 21 комната", "+21 игрока"],
  [22, "22 участника", "Максимум 22 комнаты", "+22 игрока"],
  [25, "25 участников", "Максимум 25 комнат", "+25 игроков"],
  [101, "101 участник", "Максимум 101 комната", "+101 игрока"],
])("counts of %i", (count, participants, limit, wanted) => {
  expect(TEXTS.participantCount(count)).toBe(participants);
  expect(TEXTS.roomLimit(count)).toBe(limit);
  expect(TEXTS.teamSizeChoice(count + 1)).toBe(`${wanted} (всего ${count + 1})`);
});
