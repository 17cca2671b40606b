// The key names both halves must agree on: the host's parser tests read the same file.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { NAMED_KEYS, hotkeyToAccelerator } from "./accelerator";
import { holdsModifiers, isComboKey, windowCombo } from "./pushToTalk";

interface CombinationCase {
  title: string;
  combination: string;
  input: string | null;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  /** The window event of the same input, where the window's own matching applies to the combination. */
  windowEvent?: { key: string; code: string } | { button: number };
}

interface AcceleratorCase {
  title: string;
  /** A stored hotkey the client turns into `accelerator`; null for accelerators only other programs write. */
  hotkey: string | null;
  accelerator: string;
  /** The key the host's table reads in it, or null when the host refuses it. */
  key: string | null;
}

const cases: { combinations: CombinationCase[]; accelerators: AcceleratorCase[] } = JSON.parse(
  readFileSync(resolve(__dirname, "../../tests/key-cases.json"), "utf8"),
);

describe("a combination the host accepts is matched in the window by the same input", () => {
  const matched = cases.combinations.filter((c) => c.windowEvent !== undefined);
  test.each(matched.map((c) => [c.title, c] as const))("%s", (_title, c) => {
    const combo = windowCombo(c.combination);
    const event = c.windowEvent!;
    if ("button" in event) {
      expect(combo).toEqual({ kind: "mouse", button: event.button });
      return;
    }
    expect(combo.kind).toBe("keys");
    if (combo.kind !== "keys") return;
    const flags = { ctrl: combo.ctrl, shift: combo.shift, alt: combo.alt };
    expect(flags).toEqual({ ctrl: c.ctrl, shift: c.shift, alt: c.alt });
    const keyEvent = { ...event, ctrlKey: !!c.ctrl, shiftKey: !!c.shift, altKey: !!c.alt };
    expect(isComboKey(combo, keyEvent)).toBe(true);
    expect(holdsModifiers(combo, keyEvent)).toBe(true);
  });

  test("the file holds window cases and every one names an input the host accepts", () => {
    expect(matched.length).toBeGreaterThan(5);
    expect(matched.filter((c) => c.input === null)).toEqual([]);
  });
});

describe("a hotkey becomes the accelerator the host reads", () => {
  const converted = cases.accelerators.filter((c) => c.hotkey !== null);
  test.each(converted.map((c) => [c.title, c] as const))("%s", (_title, c) => {
    expect(hotkeyToAccelerator(c.hotkey!)).toBe(c.accelerator);
  });

  test.each([...NAMED_KEYS.entries()])("the named key %j gives an accelerator the host knows", (_name, accelerator) => {
    const known = cases.accelerators.filter((c) => c.key !== null).map((c) => c.accelerator.split("+").pop());
    expect(known).toContain(accelerator);
  });
});
