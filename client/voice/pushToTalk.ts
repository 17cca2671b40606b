// Push-to-talk of a connected voice room: the host's global listener (a game has the focus) and the
// window's own key and mouse events (the client has it). Both feed the same press and release, which
// the voice room makes idempotent, so one keystroke seen by both makes one transition.
import type { Host } from "../foundation/host";

/** The combination used when none is set. */
export const DEFAULT_PTT_KEY = "`";

export interface PushToTalkHandlers {
  press(): void;
  release(): void;
}

/** The combination as the window's events are matched against it. */
export type WindowCombo =
  { kind: "mouse"; button: number | null } | { kind: "keys"; key: string; ctrl: boolean; shift: boolean; alt: boolean };

/** Window mouse-button numbers of the names a combination may use. */
const MOUSE_BUTTONS: Record<string, number> = { mouse3: 1, mouse4: 3, mouse5: 4 };

const MODIFIER_KEYS = new Set(["control", "shift", "alt", "meta"]);

export const effectivePttKey = (pttKey: string | undefined) => pttKey || DEFAULT_PTT_KEY;

export function windowCombo(pttKey: string): WindowCombo {
  const combo = pttKey.toLowerCase();
  if (combo.startsWith("mouse")) return { kind: "mouse", button: MOUSE_BUTTONS[combo] ?? null };
  const keys: WindowCombo = { kind: "keys", key: "", ctrl: false, shift: false, alt: false };
  for (const part of combo.split("+").map((p) => p.trim())) {
    if (part === "ctrl" || part === "control") keys.ctrl = true;
    else if (part === "shift") keys.shift = true;
    else if (part === "alt") keys.alt = true;
    else keys.key = part;
  }
  // As the host reads it: a lone space (trimmed away above) is the space bar.
  if (!keys.key && !keys.ctrl && !keys.shift && !keys.alt) keys.key = combo;
  return keys;
}

export interface KeyEventLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export const isModifierKeyEvent = (event: Pick<KeyEventLike, "key">) => MODIFIER_KEYS.has(event.key.toLowerCase());

/** The event's key is the combination's key: by value, by physical code, or by its digit/numpad code. */
export function isComboKey(combo: Extract<WindowCombo, { kind: "keys" }>, event: KeyEventLike): boolean {
  const key = event.key.toLowerCase();
  const code = event.code.toLowerCase();
  return (
    key === combo.key ||
    code === combo.key ||
    (code === "backquote" && combo.key === "`") ||
    code === "digit" + combo.key ||
    code === "numpad" + combo.key
  );
}

export const holdsModifiers = (combo: Extract<WindowCombo, { kind: "keys" }>, event: KeyEventLike) =>
  (!combo.ctrl || event.ctrlKey) && (!combo.shift || event.shiftKey) && (!combo.alt || event.altKey);

/** The window's events for one combination; answers the function that stops listening. */
export function listenInWindow(target: EventTarget, pttKey: string, handlers: PushToTalkHandlers): () => void {
  const combo = windowCombo(pttKey);
  const listeners: Array<[string, (event: Event) => void]> = [];
  if (combo.kind === "mouse") {
    if (combo.button === null) return () => undefined;
    listeners.push(
      [
        "mousedown",
        (event) => {
          if ((event as MouseEvent).button !== combo.button) return;
          event.preventDefault();
          handlers.press();
        },
      ],
      ["mouseup", (event) => (event as MouseEvent).button === combo.button && handlers.release()],
    );
  } else {
    listeners.push(
      [
        "keydown",
        (event) => {
          const key = event as KeyboardEvent;
          if (isModifierKeyEvent(key) || !isComboKey(combo, key) || !holdsModifiers(combo, key)) return;
          event.preventDefault();
          handlers.press();
        },
      ],
      [
        "keyup",
        (event) => {
          const key = event as KeyboardEvent;
          // Modifiers let go first must not leave the microphone open: the key's own release ends it.
          if (!isModifierKeyEvent(key) && isComboKey(combo, key)) handlers.release();
        },
      ],
    );
  }
  for (const [type, listener] of listeners) target.addEventListener(type, listener);
  return () => {
    for (const [type, listener] of listeners) target.removeEventListener(type, listener);
  };
}

const ignore = () => undefined;

/**
 * Starts the host's global listener and follows its events; answers the cancellation, which stops the
 * listener. A set-up that finishes after its cancellation does not listen. Failures are ignored: without
 * the host (or with a combination it cannot parse) only the window's events work.
 */
export function listenToHost(host: Host, pttKey: string, handlers: PushToTalkHandlers): () => void {
  if (!host.inHost()) return ignore;
  let cancelled = false;
  const unlisteners: Array<() => Promise<void>> = [];
  const setUp = async () => {
    await host.invoke("start_ptt_listener", { key: pttKey });
    for (const [event, handler] of [
      ["ptt-press", handlers.press],
      ["ptt-release", handlers.release],
    ] as const) {
      if (cancelled) return;
      const unlisten = await host.listen(event, () => !cancelled && handler());
      if (cancelled) return void unlisten().catch(ignore);
      unlisteners.push(unlisten);
    }
  };
  setUp().catch(ignore);
  return () => {
    cancelled = true;
    host.invoke("stop_ptt_listener").catch(ignore);
    for (const unlisten of unlisteners.splice(0)) unlisten().catch(ignore);
  };
}

/** Both ways at once, for one combination (empty = the default); answers the cancellation of both. */
export function startPushToTalk(
  host: Host,
  target: EventTarget,
  pttKey: string,
  handlers: PushToTalkHandlers,
): () => void {
  const key = effectivePttKey(pttKey);
  const stopHost = listenToHost(host, key, handlers);
  const stopWindow = listenInWindow(target, key, handlers);
  return () => {
    stopHost();
    stopWindow();
  };
}

/** The longest release delay the sound tab offers, in ms. */
export const MAX_RELEASE_DELAY_MS = 500;

export interface PushToTalkOptions {
  /** How long the microphone stays open after a release, in ms (0: it closes at once). */
  releaseDelay?: () => number;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

/**
 * One push-to-talk set-up at a time, renewed when its combination changes, and the held mark that makes
 * press and release idempotent. Press and release open and close the microphone; they play no tone. A
 * release closes it after the player's release delay, so that the last syllable is heard; a press within
 * the delay keeps it open. A stuck key never leaves it open: a set-up that ends (another combination, the
 * mode, the room) closes a held microphone at once, and so does the window losing the focus where no host
 * listener sees the key come up elsewhere.
 */
export class PushToTalkGate {
  private held = false;
  private current: { key: string; stop: () => void } | null = null;
  private closing: unknown = null;
  private readonly unlistenBlur: () => void;

  constructor(
    private readonly host: Host,
    private readonly target: EventTarget,
    private readonly setOpen: (open: boolean) => void,
    private readonly options: PushToTalkOptions = {},
  ) {
    const blur = () => {
      if (!this.host.inHost()) this.closeNow();
    };
    target.addEventListener("blur", blur);
    this.unlistenBlur = () => target.removeEventListener("blur", blur);
  }

  /** Listens for the combination (empty = the default), or for nothing when null. */
  follow(pttKey: string | null): void {
    const key = pttKey === null ? null : effectivePttKey(pttKey);
    if (key === (this.current?.key ?? null)) return;
    this.stop();
    if (key === null) return;
    const stop = startPushToTalk(this.host, this.target, key, {
      press: () => this.press(),
      release: () => this.release(),
    });
    this.current = { key, stop };
  }

  press(): void {
    if (this.held || !this.current) return;
    this.held = true;
    // Pressed again within the release delay: the microphone never closed.
    if (this.cancelClosing()) return;
    this.setOpen(true);
  }

  release(): void {
    if (!this.held) return;
    this.held = false;
    const delay = Math.min(MAX_RELEASE_DELAY_MS, Math.max(0, this.options.releaseDelay?.() ?? 0));
    if (delay === 0) {
      this.setOpen(false);
      return;
    }
    this.closing = (this.options.setTimeout ?? setTimeout)(() => {
      this.closing = null;
      this.setOpen(false);
    }, delay);
  }

  /** Forgets a press in effect: the microphone's mode decides anew. */
  forgetPress(): void {
    this.held = false;
    this.cancelClosing();
  }

  /** Ends the set-up; a held or closing microphone closes at once. */
  stop(): void {
    this.current?.stop();
    this.current = null;
    this.closeNow();
  }

  dispose(): void {
    this.stop();
    this.unlistenBlur();
  }

  private closeNow(): void {
    const wasOpen = this.held || this.cancelClosing();
    this.held = false;
    if (wasOpen) this.setOpen(false);
  }

  /** Cancels a close after the release delay; answers whether one was pending. */
  private cancelClosing(): boolean {
    if (this.closing === null) return false;
    (this.options.clearTimeout ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>)))(this.closing);
    this.closing = null;
    return true;
  }
}
