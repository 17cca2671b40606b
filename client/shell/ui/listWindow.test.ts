import { describe, expect, test } from "vitest";
import { listWindow, OVERSCAN_ROWS, UNMEASURED_ROWS } from "./listWindow";

const PITCH = 46;

describe("which rows of a long list are drawn", () => {
  test.each([
    ["at the top: the rows in sight and a few below", { scrollTop: 0, height: 460, listTop: 40 }, 1000, [0, 10 + 8]],
    [
      "scrolled into the middle: a few above and below the rows in sight",
      { scrollTop: 40 + 500 * PITCH, height: 460, listTop: 40 },
      1000,
      [500 - 8, 510 + 8],
    ],
    ["at the end: up to the last row", { scrollTop: 40 + 995 * PITCH, height: 460, listTop: 40 }, 1000, [987, 1000]],
    ["a short list: all of it", { scrollTop: 0, height: 460, listTop: 40 }, 3, [0, 3]],
    ["an empty list: nothing", { scrollTop: 0, height: 460, listTop: 40 }, 0, [0, 0]],
    [
      "scrolled past a list that shrank: nothing",
      { scrollTop: 40 + 900 * PITCH, height: 460, listTop: 40 },
      10,
      [10, 10],
    ],
    ["not laid out yet: the first rows", { scrollTop: 0, height: 0, listTop: 0 }, 100_000, [0, UNMEASURED_ROWS]],
  ])("%s", (_, view, count, [first, last]) => {
    expect(listWindow(view, count, PITCH)).toEqual({ first, last });
  });

  test("the area in sight is always covered, wherever it is scrolled", () => {
    for (let scrollTop = 0; scrollTop < 2000 * PITCH; scrollTop += 997) {
      const { first, last } = listWindow({ scrollTop, height: 600, listTop: 120 }, 2000, PITCH);
      const topRow = Math.max(0, Math.floor((scrollTop - 120) / PITCH));
      const bottomRow = Math.min(1999, Math.floor((scrollTop - 120 + 600) / PITCH));
      expect(first).toBeLessThanOrEqual(Math.max(0, topRow - OVERSCAN_ROWS));
      expect(last).toBeGreaterThan(Math.min(1999, bottomRow + OVERSCAN_ROWS - 1));
      expect(last - first).toBeLessThanOrEqual(Math.ceil(600 / PITCH) + 2 * OVERSCAN_ROWS + 1);
    }
  });
});
