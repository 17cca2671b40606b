// Hotkey strings as the host's global-shortcut facility names them.
import { cyrillicToLatin } from "./cyrillicKeys";

/** Hotkey names with their accelerator; the host's key table must know every accelerator here. */
export const NAMED_KEYS = new Map<string, string>(
  Object.entries({
    "`": "Backquote",
    BACKQUOTE: "Backquote",
    "~": "Backquote",
    TAB: "Tab",
    ESCAPE: "Escape",
    ESC: "Escape",
    ENTER: "Enter",
    RETURN: "Enter",
    SPACE: "Space",
    " ": "Space",
    BACKSPACE: "Backspace",
    DELETE: "Delete",
    INSERT: "Insert",
    HOME: "Home",
    END: "End",
    PAGEUP: "PageUp",
    PAGEDOWN: "PageDown",
    ARROWUP: "Up",
    UP: "Up",
    ARROWDOWN: "Down",
    DOWN: "Down",
    ARROWLEFT: "Left",
    LEFT: "Left",
    ARROWRIGHT: "Right",
    RIGHT: "Right",
    CAPSLOCK: "CapsLock",
    NUMLOCK: "NumLock",
    SCROLLLOCK: "ScrollLock",
    PAUSE: "Pause",
    PRINTSCREEN: "PrintScreen",
  }),
);

const named = (name: string): string | undefined => NAMED_KEYS.get(name) ?? NAMED_KEYS.get(name.toUpperCase());

const FUNCTION_KEY_OR_LETTER = /^(F([1-9]|1[0-2])|[A-Z])$/i;

/** "ctrl+shift+й" → "Ctrl+Shift+q"-style accelerators; parts it does not know go through unchanged. */
export function hotkeyToAccelerator(hotkey: string): string {
  if (!hotkey) return hotkey;
  const latin = cyrillicToLatin(hotkey);
  const whole = named(latin);
  if (whole) return whole;
  if (latin.includes("+")) {
    return latin
      .split("+")
      .map((part) => part.trim())
      .map((part) => named(part) ?? part)
      .join("+");
  }
  return FUNCTION_KEY_OR_LETTER.test(latin) ? latin.toUpperCase() : latin;
}
