import { describe, expect, test } from "vitest";
import { blockLevelDb, CLOSED_GATE, gateStep, HOLD_SECONDS, storedThreshold, type GateState } from "./voiceGate";

/** Runs the gate over blocks of 10 ms with the given levels; answers whether it was open after each. */
function openings(levels: number[], threshold = -40): boolean[] {
  let state: GateState = CLOSED_GATE;
  return levels.map((level) => {
    state = gateStep(state, level, threshold, 0.01);
    return state.open;
  });
}

const blocks = (count: number, level: number) => Array<number>(count).fill(level);
const holdBlocks = Math.round(HOLD_SECONDS / 0.01);

describe("the voice gate", () => {
  test.each([
    { title: "silence keeps it closed", levels: blocks(50, -Infinity), open: blocks(50, 0).map(() => false) },
    {
      title: "a quiet room below the threshold keeps it closed",
      levels: blocks(50, -45),
      open: blocks(50, 0).map(() => false),
    },
    { title: "the threshold itself opens it", levels: [-40], open: [true] },
  ])("$title", ({ levels, open }) => {
    expect(openings(levels)).toEqual(open);
  });

  test("a voice opens it in its first block, and it stays open through the hold after the voice ends", () => {
    const result = openings([...blocks(3, -60), ...blocks(5, -20), ...blocks(holdBlocks + 5, -60)]);
    expect(result.slice(0, 3)).toEqual([false, false, false]);
    expect(result[3]).toBe(true);
    // Open for the voice and the hold's blocks after it, closed once the hold has passed.
    expect(result.slice(3, 8 + holdBlocks - 1).every(Boolean)).toBe(true);
    expect(result.slice(8 + holdBlocks)).toEqual(blocks(5, 0).map(() => false));
  });

  test("pauses between syllables shorter than the hold keep it open", () => {
    const syllables = [...blocks(30, -20), ...blocks(8, -55)];
    const result = openings([...syllables, ...syllables, ...syllables]);
    expect(result.every(Boolean)).toBe(true);
  });
});

describe("the level of a block", () => {
  test.each([
    { title: "silence", samples: [0, 0, 0, 0], db: -Infinity },
    { title: "full scale", samples: [1, -1, 1, -1], db: 0 },
    { title: "a tenth of full scale", samples: [0.1, -0.1, 0.1, -0.1], db: -20 },
  ])("$title", ({ samples, db }) => {
    expect(blockLevelDb(new Float32Array(samples))).toBeCloseTo(db, 6);
  });
});

describe("a stored threshold", () => {
  test.each([
    { stored: null, threshold: null },
    { stored: "", threshold: null },
    { stored: "laut", threshold: null },
    { stored: "-35", threshold: -35 },
    { stored: "-35.6", threshold: -36 },
    { stored: "-90", threshold: -60 },
    { stored: "12", threshold: 0 },
    { stored: "Infinity", threshold: null },
  ])("$stored reads as $threshold", ({ stored, threshold }) => {
    expect(storedThreshold(stored)).toBe(threshold);
  });
});
