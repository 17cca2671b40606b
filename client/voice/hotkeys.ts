// The hotkey module: the microphone and deafen hotkeys, their recording in the settings dialog, and the
// global shortcuts they become. Lives for the whole run.
import type { KeyValueStore } from "../foundation/storage";
import { createStore, type Store } from "../foundation/store";
import type { ShowToast } from "../foundation/toast";
import { checkHotkey, initialMicHotkey, STORAGE_KEYS, type HotkeyKind } from "./hotkeyRules";
import { pendingModifiers, recordKeyDown, recordMouseDown } from "./hotkeyRecorder";
import { TEXTS } from "./texts";

export interface HotkeysState {
  micHotkey: string;
  deafenHotkey: string;
  recordingHotkey: HotkeyKind | null;
  pendingModifiers: string;
}

export interface HotkeysDeps {
  storage: KeyValueStore;
  showToast: ShowToast;
  /** Where the recording watches keys and mouse buttons. */
  target: EventTarget;
}

const OTHER: Record<HotkeyKind, HotkeyKind> = { mic: "deafen", deafen: "mic" };
const FIELD = { mic: "micHotkey", deafen: "deafenHotkey" } as const;

export class Hotkeys {
  readonly state: Store<HotkeysState>;
  private stopWatching: (() => void) | null = null;

  constructor(private readonly deps: HotkeysDeps) {
    this.state = createStore<HotkeysState>({
      micHotkey: initialMicHotkey(deps.storage),
      deafenHotkey: deps.storage.getItem(STORAGE_KEYS.deafen) ?? "",
      recordingHotkey: null,
      pendingModifiers: "",
    });
  }

  /** Stores a hotkey; an empty one is removed from storage. */
  setHotkey(kind: HotkeyKind, hotkey: string): void {
    if (hotkey) this.deps.storage.setItem(STORAGE_KEYS[kind], hotkey);
    else this.deps.storage.removeItem(STORAGE_KEYS[kind]);
    this.state.set({ [FIELD[kind]]: hotkey });
  }

  /** A recorded combination: refused when reserved or taken by the other hotkey, else stored. */
  saveHotkey(kind: HotkeyKind, combination: string): void {
    const other = OTHER[kind];
    const check = checkHotkey(combination, other, this.state.get()[FIELD[other]]);
    this.stopRecording();
    if (!check.ok) {
      this.deps.showToast(check.error, "error");
      return;
    }
    this.setHotkey(kind, check.combination);
    this.deps.showToast(TEXTS.hotkeySaved, "success");
  }

  /** Starts recording, or switches the recorded kind while recording. */
  startRecordingHotkey(kind: HotkeyKind): void {
    this.state.set({ recordingHotkey: kind, pendingModifiers: "" });
    if (!this.stopWatching) this.watch();
  }

  stopRecording(): void {
    this.stopWatching?.();
    this.stopWatching = null;
    if (this.state.get().recordingHotkey !== null || this.state.get().pendingModifiers) {
      this.state.set({ recordingHotkey: null, pendingModifiers: "" });
    }
  }

  dispose(): void {
    this.stopRecording();
  }

  private watch(): void {
    const recorded = (combination: string) => {
      const kind = this.state.get().recordingHotkey;
      if (kind) this.saveHotkey(kind, combination);
    };
    const onKeyDown = (event: Event) => {
      const key = event as KeyboardEvent;
      event.preventDefault();
      const step = recordKeyDown(key);
      if (step.kind === "pending") this.state.set({ pendingModifiers: step.text });
      else recorded(step.combination);
    };
    const onKeyUp = (event: Event) => this.state.set({ pendingModifiers: pendingModifiers(event as KeyboardEvent) });
    const onMouseDown = (event: Event) => {
      const combination = recordMouseDown((event as MouseEvent).button);
      if (combination === null) return;
      event.preventDefault();
      recorded(combination);
    };
    const { target } = this.deps;
    target.addEventListener("keydown", onKeyDown);
    target.addEventListener("keyup", onKeyUp);
    target.addEventListener("mousedown", onMouseDown);
    this.stopWatching = () => {
      target.removeEventListener("keydown", onKeyDown);
      target.removeEventListener("keyup", onKeyUp);
      target.removeEventListener("mousedown", onMouseDown);
    };
  }
}
