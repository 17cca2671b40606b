import { describe, expect, test } from "vitest";
import { countOf, pluralForm } from "./plural";

const PARTICIPANTS = { one: "участник", few: "участника", many: "участников" };

describe("the noun after a count takes the form the count asks for", () => {
  test.each([
    [0, "участников"],
    [1, "участник"],
    [2, "участника"],
    [5, "участников"],
    [11, "участников"],
    [21, "участник"],
    [22, "участника"],
    [25, "участников"],
    [101, "участник"],
    [111, "участников"],
    [112, "участников"],
    [1004, "участника"],
  ])("%i %s", (count, form) => {
    expect(pluralForm(count, PARTICIPANTS)).toBe(form);
    expect(countOf(count, PARTICIPANTS)).toBe(`${count} ${form}`);
  });
});
