import { beforeEach, describe, expect, it, test, vi } from "vitest";
import {
  isComboKey,
  holdsModifiers,
  listenInWindow,
  PushToTalkGate,
  windowCombo,
  type KeyEventLike,
} from "./pushToTalk";

const keyEvent = (key: string, code: string, modifiers: Partial<KeyEventLike> = {}): KeyEventLike => ({
  key,
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...modifiers,
});

describe("window combinations", () => {
  test.each([
    ["`", { kind: "keys", key: "`", ctrl: false, shift: false, alt: false }],
    ["Ctrl + Shift + Q", { kind: "keys", key: "q", ctrl: true, shift: true, alt: false }],
    ["control+alt+F5", { kind: "keys", key: "f5", ctrl: true, shift: false, alt: true }],
    ["A+B", { kind: "keys", key: "b", ctrl: false, shift: false, alt: false }],
    [" ", { kind: "keys", key: " ", ctrl: false, shift: false, alt: false }],
    ["Mouse3", { kind: "mouse", button: 1 }],
    ["MOUSE4", { kind: "mouse", button: 3 }],
    ["mouse5", { kind: "mouse", button: 4 }],
    ["Mouse1", { kind: "mouse", button: null }],
  ])("%j reads as %j", (combination, expected) => {
    expect(windowCombo(combination)).toEqual(expected);
  });

  test.each([
    ["the key value", "`", keyEvent("`", "Backquote"), true],
    ["back-quote by its code on another layout", "`", keyEvent("ё", "Backquote"), true],
    ["a letter by value, any case", "Q", keyEvent("Q", "KeyQ", { shiftKey: true }), true],
    ["a letter by its code on another layout", "KeyQ", keyEvent("й", "KeyQ"), true],
    ["a top-row digit by its code", "5", keyEvent("%", "Digit5", { shiftKey: true }), true],
    ["a keypad digit by its code", "5", keyEvent("Clear", "Numpad5"), true],
    ["a named key", "F5", keyEvent("F5", "F5"), true],
    ["another key", "`", keyEvent("1", "Digit1"), false],
    ["a letter typed elsewhere on another layout", "q", keyEvent("q", "KeyA"), true],
  ])("%s: %j matches %j → %s", (_title, combination, event, matches) => {
    const combo = windowCombo(combination);
    if (combo.kind !== "keys") throw new Error("keys expected");
    expect(isComboKey(combo, event)).toBe(matches);
  });

  test.each([
    ["Ctrl+Q", {}, false],
    ["Ctrl+Q", { ctrlKey: true }, true],
    ["Ctrl+Shift+Q", { ctrlKey: true }, false],
    ["Ctrl+Shift+Q", { ctrlKey: true, shiftKey: true, altKey: true }, true],
    ["Alt+Q", { altKey: true }, true],
    ["Q", { ctrlKey: true }, true],
  ])("%s with %j held → %s", (combination, modifiers, held) => {
    const combo = windowCombo(combination);
    if (combo.kind !== "keys") throw new Error("keys expected");
    expect(holdsModifiers(combo, keyEvent("q", "KeyQ", modifiers))).toBe(held);
  });
});

describe("listening in the window", () => {
  const press = vi.fn();
  const release = vi.fn();
  beforeEach(() => {
    press.mockClear();
    release.mockClear();
  });
  const key = (type: string, init: KeyboardEventInit) => {
    const event = new KeyboardEvent(type, { cancelable: true, ...init });
    window.dispatchEvent(event);
    return event;
  };
  const mouse = (type: string, button: number) => {
    const event = new MouseEvent(type, { cancelable: true, button });
    window.dispatchEvent(event);
    return event;
  };

  it("a matching key down presses (default prevented), its key up releases, modifiers alone do nothing", () => {
    const stop = listenInWindow(window, "Ctrl+Q", { press, release });
    expect(key("keydown", { key: "Control", code: "ControlLeft", ctrlKey: true }).defaultPrevented).toBe(false);
    expect(key("keydown", { key: "q", code: "KeyQ" }).defaultPrevented).toBe(false);
    expect(press).not.toHaveBeenCalled();
    expect(key("keydown", { key: "q", code: "KeyQ", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press).toHaveBeenCalledTimes(1);
    key("keyup", { key: "Control", code: "ControlLeft" });
    expect(release).not.toHaveBeenCalled();
    // Control let go first: the key's own release still ends the press.
    key("keyup", { key: "q", code: "KeyQ" });
    expect(release).toHaveBeenCalledTimes(1);
    stop();
    key("keydown", { key: "q", code: "KeyQ", ctrlKey: true });
    expect(press).toHaveBeenCalledTimes(1);
  });

  test.each([
    ["Mouse3", 1],
    ["mouse4", 3],
    ["MOUSE5", 4],
  ])("%s listens to button %i only", (combination, button) => {
    const stop = listenInWindow(window, combination, { press, release });
    mouse("mousedown", 0);
    mouse("mousedown", 2);
    expect(press).not.toHaveBeenCalled();
    expect(mouse("mousedown", button).defaultPrevented).toBe(true);
    mouse("mouseup", button);
    expect([press.mock.calls.length, release.mock.calls.length]).toEqual([1, 1]);
    stop();
    mouse("mousedown", button);
    expect(press).toHaveBeenCalledTimes(1);
  });

  it("an unknown mouse name listens to nothing", () => {
    const stop = listenInWindow(window, "Mouse1", { press, release });
    mouse("mousedown", 0);
    key("keydown", { key: "m", code: "KeyM" });
    expect(press).not.toHaveBeenCalled();
    stop();
  });
});

describe("the push-to-talk gate", () => {
  beforeEach(() => vi.useFakeTimers());

  /** A gate on the window's keys, in the host or outside it, with a release delay; `open` logs setOpen. */
  function gate(delay = 0, inHost = false) {
    const opened: boolean[] = [];
    const host = { inHost: () => inHost, invoke: async () => null, listen: async () => async () => undefined } as never;
    const target = new EventTarget();
    const ptt = new PushToTalkGate(host, target, (open) => opened.push(open), { releaseDelay: () => delay });
    ptt.follow("`");
    return { ptt, opened, target };
  }

  test.each([
    { title: "no delay closes at the release", delay: 0, closedAfter: 0 },
    { title: "a delay keeps the last syllable", delay: 300, closedAfter: 300 },
    { title: "a stored delay above the range is held to 500 ms", delay: 900, closedAfter: 500 },
  ])("$title", async ({ delay, closedAfter }) => {
    const { ptt, opened } = gate(delay);
    ptt.press();
    ptt.release();
    if (closedAfter > 0) {
      await vi.advanceTimersByTimeAsync(closedAfter - 1);
      expect(opened).toEqual([true]);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(opened).toEqual([true, false]);
  });

  it("a press within the delay keeps the microphone open, with no close and reopen", async () => {
    const { ptt, opened } = gate(300);
    ptt.press();
    ptt.release();
    await vi.advanceTimersByTimeAsync(200);
    ptt.press();
    await vi.advanceTimersByTimeAsync(1000);
    expect(opened).toEqual([true]);
    ptt.release();
    await vi.advanceTimersByTimeAsync(300);
    expect(opened).toEqual([true, false]);
  });

  test.each([
    { title: "another combination", end: (ptt: PushToTalkGate) => ptt.follow("F9") },
    { title: "the end of listening (mode, room)", end: (ptt: PushToTalkGate) => ptt.follow(null) },
    { title: "the room's end", end: (ptt: PushToTalkGate) => ptt.dispose() },
  ])("a stuck key never leaves it open: $title closes a held microphone at once", ({ end }) => {
    const { ptt, opened } = gate(300);
    ptt.press();
    end(ptt);
    expect(opened).toEqual([true, false]);
    // Nor does the pending close of an earlier release run again later.
    vi.runAllTimers();
    expect(opened).toEqual([true, false]);
  });

  it("a release whose close is pending closes at once when listening ends", () => {
    const { ptt, opened } = gate(300);
    ptt.press();
    ptt.release();
    ptt.follow(null);
    expect(opened).toEqual([true, false]);
    vi.runAllTimers();
    expect(opened).toEqual([true, false]);
  });

  test.each([
    {
      title: "outside the host the window losing the focus closes it: its key up goes elsewhere",
      inHost: false,
      opened: [true, false],
    },
    {
      title: "in the host the global listener still sees the key, so the focus changes nothing",
      inHost: true,
      opened: [true],
    },
  ])("$title", ({ inHost, opened: expected }) => {
    const { ptt, opened, target } = gate(0, inHost);
    ptt.press();
    target.dispatchEvent(new Event("blur"));
    expect(opened).toEqual(expected);
    ptt.dispose();
  });
});
