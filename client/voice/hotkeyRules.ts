// What a hotkey may be: where it is stored, where an older version kept it, which combinations the
// system keeps for itself, and when one may not be used twice.
import type { KeyValueStore } from "../foundation/storage";
import { DEFAULT_PTT_KEY } from "./pushToTalk";
import { cyrillicToLatin } from "./cyrillicKeys";
import { TEXTS } from "./texts";

export type HotkeyKind = "mic" | "deafen";

export const STORAGE_KEYS: Record<HotkeyKind, string> = { mic: "micHotkey", deafen: "deafenHotkey" };
/** Where older versions kept the microphone key, in the order they are tried. */
export const OLDER_MIC_KEYS = ["pttHotkey", "muteHotkey"];

export const HOTKEY_LABELS: Record<HotkeyKind, string> = { mic: TEXTS.micHotkeyName, deafen: TEXTS.deafenHotkeyName };

export const RESERVED_COMBINATIONS = new Set([
  "CTRL+SHIFT+I",
  "CTRL+SHIFT+J",
  "CTRL+SHIFT+C",
  "F12",
  "CTRL+`",
  "CTRL+Ё",
  "ALT+F4",
  "CTRL+W",
  "CTRL+Q",
]);

const normalized = (combination: string) => combination.toUpperCase().replace(/\s/g, "");

export const isReserved = (combination: string) => RESERVED_COMBINATIONS.has(normalized(combination));

/** Mouse-button hotkeys work for push-to-talk only, never as global shortcuts. */
export const isMouseHotkey = (hotkey: string) => hotkey.toLowerCase().startsWith("mouse");

/**
 * The microphone key at start: the stored one, else an older version's (moved over, so it is read
 * only once), else back-quote; written back under "micHotkey".
 */
export function initialMicHotkey(storage: KeyValueStore): string {
  let hotkey = storage.getItem(STORAGE_KEYS.mic) || "";
  for (const older of OLDER_MIC_KEYS) hotkey ||= storage.getItem(older) || "";
  hotkey ||= DEFAULT_PTT_KEY;
  storage.setItem(STORAGE_KEYS.mic, hotkey);
  for (const older of OLDER_MIC_KEYS) storage.removeItem(older);
  return hotkey;
}

export type HotkeyCheck = { ok: true; combination: string } | { ok: false; error: string };

/** A recorded combination, on the US layout, checked against the reserved ones and the other hotkey. */
export function checkHotkey(combination: string, other: HotkeyKind, otherHotkey: string): HotkeyCheck {
  const latin = cyrillicToLatin(combination);
  if (isReserved(latin)) return { ok: false, error: TEXTS.reservedHotkey };
  if (otherHotkey && otherHotkey.toLowerCase() === latin.toLowerCase()) {
    return { ok: false, error: TEXTS.hotkeyInUse(HOTKEY_LABELS[other]) };
  }
  return { ok: true, combination: latin };
}
