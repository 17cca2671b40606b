import { describe, expect, test } from "vitest";
import { memoryStore } from "../foundation/storage";
import { hotkeyToAccelerator } from "./accelerator";
import { cyrillicToLatin } from "./cyrillicKeys";
import { checkHotkey, initialMicHotkey } from "./hotkeyRules";
import { pendingModifiers, recordKeyDown, recordMouseDown } from "./hotkeyRecorder";

describe("Cyrillic letters become the US characters of the same keys", () => {
  test.each([
    ["ЙЦУКЕНГШЩЗ", "QWERTYUIOP"],
    ["йцукенгшщз", "qwertyuiop"],
    ["ФЫВАПРОЛД", "ASDFGHJKL"],
    ["фывапролд", "asdfghjkl"],
    ["ЯЧСМИТЬ", "ZXCVBNM"],
    ["ячсмить", "zxcvbnm"],
    ["ЁёХхЪъЖжЭэБбЮю", "``[[]];;''" + ",,.."],
    ["Ctrl+Shift+Й", "Ctrl+Shift+Q"],
    ["F5", "F5"],
    ["Ctrl+1", "Ctrl+1"],
    ["", ""],
  ])("%j → %j", (text, latin) => {
    expect(cyrillicToLatin(text)).toBe(latin);
  });
});

describe("hotkey to accelerator", () => {
  test.each([
    ["", ""],
    ["`", "Backquote"],
    ["~", "Backquote"],
    ["ё", "Backquote"],
    ["backquote", "Backquote"],
    [" ", "Space"],
    ["SPACE", "Space"],
    ["ESC", "Escape"],
    ["ESCAPE", "Escape"],
    ["RETURN", "Enter"],
    ["ARROWUP", "Up"],
    ["arrowleft", "Left"],
    ["PAGEDOWN", "PageDown"],
    ["PRINTSCREEN", "PrintScreen"],
    ["f5", "F5"],
    ["F12", "F12"],
    ["q", "Q"],
    ["й", "Q"],
    ["F13", "F13"],
    ["1", "1"],
    ["Ctrl+Shift+Q", "Ctrl+Shift+Q"],
    ["Ctrl + Shift + й", "Ctrl+Shift+q"],
    ["Ctrl+`", "Ctrl+Backquote"],
    ["Alt+ARROWDOWN", "Alt+Down"],
    ["Ctrl+ESCAPE", "Ctrl+Escape"],
  ])("%j → %j", (hotkey, accelerator) => {
    expect(hotkeyToAccelerator(hotkey)).toBe(accelerator);
  });
});

describe("the microphone key at start", () => {
  test.each([
    ["a stored key stays", { micHotkey: "F5", pttHotkey: "Q" }, "F5"],
    ["an older version's push-to-talk key moves over", { pttHotkey: "Mouse4", muteHotkey: "M" }, "Mouse4"],
    ["else its mute key", { muteHotkey: "M" }, "M"],
    ["an empty stored key falls back like a missing one", { micHotkey: "", muteHotkey: "M" }, "M"],
    ["nothing stored: back-quote", {}, "`"],
  ])("%s", (_title, stored: Record<string, string>, expected) => {
    const storage = memoryStore(stored);
    expect(initialMicHotkey(storage)).toBe(expected);
    expect(storage.getItem("micHotkey")).toBe(expected);
    // Read once: the older keys are gone, so a cleared key does not bring them back.
    expect([storage.getItem("pttHotkey"), storage.getItem("muteHotkey")]).toEqual([null, null]);
  });
});

describe("checking a recorded hotkey", () => {
  test.each([
    ["F12", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["ALT+F4", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["Ctrl+W", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["Ctrl + Shift + I", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["Ctrl+Ё", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["ctrl+ё", "deafen", "", "Эта комбинация зарезервирована системой"],
    ["Q", "mic", "q", 'Клавиша уже используется для "Микрофон"'],
    ["Й", "mic", "Q", 'Клавиша уже используется для "Микрофон"'],
    ["F5", "deafen", "f5", 'Клавиша уже используется для "Звук"'],
  ] as const)("%j against %s %j is refused: %s", (combination, other, otherHotkey, error) => {
    expect(checkHotkey(combination, other, otherHotkey)).toEqual({ ok: false, error });
  });

  test.each([
    ["Ctrl+Shift+Й", "mic", "`", "Ctrl+Shift+Q"],
    ["F5", "mic", "", "F5"],
    ["Mouse4", "deafen", "Mouse5", "Mouse4"],
    ["Ctrl+Shift+K", "mic", "", "Ctrl+Shift+K"],
  ] as const)("%j against %s %j is taken as %j", (combination, other, otherHotkey, taken) => {
    expect(checkHotkey(combination, other, otherHotkey)).toEqual({ ok: true, combination: taken });
  });
});

const combination = (text: string) => ({ kind: "combination", combination: text });
const key = (key: string, held: { ctrl?: boolean; shift?: boolean; alt?: boolean } = {}) => ({
  key,
  ctrlKey: !!held.ctrl,
  shiftKey: !!held.shift,
  altKey: !!held.alt,
});

describe("recording", () => {
  test.each([
    ["Shift held alone", key("Shift", { shift: true }), { kind: "pending", text: "Shift + ..." }],
    ["Control then Shift", key("Shift", { ctrl: true, shift: true }), { kind: "pending", text: "Ctrl+Shift + ..." }],
    ["Meta alone", key("Meta"), { kind: "pending", text: "" }],
    ["Ctrl+Shift and the key of Й", key("Й", { ctrl: true, shift: true }), combination("Ctrl+Shift+Й")],
    ["a letter", key("q"), combination("Q")],
    ["a digit", key("5"), combination("5")],
    ["Alt and F4, modifiers in order", key("F4", { alt: true, ctrl: true }), combination("Ctrl+Alt+F4")],
    ["Escape is recorded, not a cancel", key("Escape"), combination("ESCAPE")],
    ["the space bar", key(" "), combination(" ")],
    ["an arrow", key("ArrowUp"), combination("ARROWUP")],
  ])("key down: %s", (_title, event, step) => {
    expect(recordKeyDown(event)).toEqual(step);
  });

  test.each([
    [key("Shift"), ""],
    [key("Shift", { ctrl: true }), "Ctrl + ..."],
  ])("key up with %j leaves %j", (event, text) => {
    expect(pendingModifiers(event)).toBe(text);
  });

  test.each([
    [0, null],
    [1, "Mouse3"],
    [2, null],
    [3, "Mouse4"],
    [4, "Mouse5"],
  ])("mouse button %i records %j", (button, combination) => {
    expect(recordMouseDown(button)).toBe(combination);
  });
});
