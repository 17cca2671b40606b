// Turning the window's events into a combination string while a hotkey is being recorded.

export interface RecordedKeyEvent {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export type RecordStep = { kind: "pending"; text: string } | { kind: "combination"; combination: string };

const MODIFIER_KEYS = new Set(["Control", "Shift", "Alt", "Meta"]);

/** Window mouse-button numbers that may become hotkeys: middle, back, forward. */
export const MOUSE_HOTKEYS: Record<number, string> = { 1: "Mouse3", 3: "Mouse4", 4: "Mouse5" };

const heldModifiers = (event: RecordedKeyEvent) =>
  [event.ctrlKey && "Ctrl", event.shiftKey && "Shift", event.altKey && "Alt"].filter(
    (name): name is string => typeof name === "string",
  );

/** What the button shows while only modifiers are held: "Ctrl+Shift + ...", or nothing. */
export function pendingModifiers(event: RecordedKeyEvent): string {
  const names = heldModifiers(event);
  return names.length ? names.join("+") + " + ..." : "";
}

/** A modifier key keeps recording; any other key completes the combination (Meta never joins it). */
export function recordKeyDown(event: RecordedKeyEvent): RecordStep {
  if (MODIFIER_KEYS.has(event.key)) return { kind: "pending", text: pendingModifiers(event) };
  return { kind: "combination", combination: [...heldModifiers(event), event.key.toUpperCase()].join("+") };
}

/** The combination of a mouse button, or null for the buttons that cannot be one. */
export const recordMouseDown = (button: number): string | null => MOUSE_HOTKEYS[button] ?? null;
