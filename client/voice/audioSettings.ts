// The audio settings module: volumes, voice activation's threshold, push-to-talk's release delay and the
// in-game badge (kept across runs), the transmission mode, the sound processing and the chosen devices (back
// to their defaults at every start), and the system's audio devices.
import type { KeyValueStore } from "../foundation/storage";
import { createStore, type Store } from "../foundation/store";
import { MAX_RELEASE_DELAY_MS } from "./pushToTalk";
import { storedThreshold } from "./voiceGate";

export interface AudioDevice {
  deviceId: string;
  label: string;
}

export interface AudioDevices {
  inputs: AudioDevice[];
  outputs: AudioDevice[];
}

export interface AudioSettingsState {
  /** Percent, 0…200. */
  inputVolume: number;
  outputVolume: number;
  /** true: open microphone; false: push-to-talk. */
  voiceActivation: boolean;
  noiseSuppression: boolean;
  /** RNNoise on top of the engine's suppressor. */
  strongNoiseSuppression: boolean;
  echoCancellation: boolean;
  /** Voice activation's threshold in dB of full scale; null: off (the default). */
  activationThreshold: number | null;
  /** ms, 0…500. */
  pttReleaseDelay: number;
  audioDevices: AudioDevices;
  selectedMic: string;
  selectedSpeaker: string;
  /** While a game is in front, the muted badge stays up as long as the microphone is off. */
  showMutedBadge: boolean;
}

export type VolumeKind = "input" | "output";

export const VOLUME_KEYS: Record<VolumeKind, "inputVolume" | "outputVolume"> = {
  input: "inputVolume",
  output: "outputVolume",
};

/** Storage keys of voice activation's threshold and push-to-talk's release delay. */
export const ACTIVATION_THRESHOLD_KEY = "activationThreshold";
export const RELEASE_DELAY_KEY = "pttReleaseDelay";
/** Where the in-game badge's choice is kept: "true" or "false"; off when absent. */
const SHOW_MUTED_BADGE_KEY = "showMutedBadge";

export const DEFAULT_DEVICE = "default";
export const DEFAULT_VOLUME = 100;
export const MAX_VOLUME = 200;

/** A stored volume as an integer percent; 100 when absent or unreadable, kept within 0…200. */
export function storedVolume(text: string | null): number {
  const value = text === null ? NaN : parseInt(text, 10);
  return Number.isNaN(value) ? DEFAULT_VOLUME : Math.min(MAX_VOLUME, Math.max(0, value));
}

/** A stored release delay in whole ms within 0…500; 0 when absent or unreadable. */
export function storedReleaseDelay(text: string | null): number {
  const value = text === null ? NaN : Math.round(Number(text));
  return Number.isFinite(value) ? Math.min(MAX_RELEASE_DELAY_MS, Math.max(0, value)) : 0;
}

/** The system's media devices as this module uses them; `navigator.mediaDevices` fits. */
export interface MediaDevicesLike {
  enumerateDevices(): Promise<MediaDeviceInfo[]>;
  addEventListener(type: "devicechange", listener: () => void): void;
  removeEventListener(type: "devicechange", listener: () => void): void;
}

export interface AudioSettingsDeps {
  storage: KeyValueStore;
  /** The system's devices; absent where the platform offers none. */
  mediaDevices?: MediaDevicesLike;
  logError?: (...args: unknown[]) => void;
}

const audioDevicesOf = (devices: MediaDeviceInfo[], kind: MediaDeviceKind): AudioDevice[] =>
  devices.filter((device) => device.kind === kind).map(({ deviceId, label }) => ({ deviceId, label }));

export class AudioSettings {
  readonly state: Store<AudioSettingsState>;
  private readonly cleanups: Array<() => void> = [];

  constructor(private readonly deps: AudioSettingsDeps) {
    this.state = createStore<AudioSettingsState>({
      inputVolume: storedVolume(deps.storage.getItem(VOLUME_KEYS.input)),
      outputVolume: storedVolume(deps.storage.getItem(VOLUME_KEYS.output)),
      voiceActivation: true,
      noiseSuppression: true,
      strongNoiseSuppression: false,
      echoCancellation: true,
      activationThreshold: storedThreshold(deps.storage.getItem(ACTIVATION_THRESHOLD_KEY)),
      pttReleaseDelay: storedReleaseDelay(deps.storage.getItem(RELEASE_DELAY_KEY)),
      audioDevices: { inputs: [], outputs: [] },
      selectedMic: DEFAULT_DEVICE,
      selectedSpeaker: DEFAULT_DEVICE,
      showMutedBadge: deps.storage.getItem(SHOW_MUTED_BADGE_KEY) === "true",
    });
    const media = deps.mediaDevices;
    if (media) {
      const reread = () => void this.readDevices();
      media.addEventListener("devicechange", reread);
      this.cleanups.push(() => media.removeEventListener("devicechange", reread));
      reread();
    }
  }

  /**
   * Reads the devices again; an error is logged and leaves the lists as they were. The system names its
   * devices to a page only once the page may capture (before, one nameless entry per kind, with no id), and
   * says nothing when that changes: the lists are read again when the dialog opens and after a capture.
   */
  async readDevices(): Promise<void> {
    if (!this.deps.mediaDevices) return;
    try {
      const devices = await this.deps.mediaDevices.enumerateDevices();
      this.state.set({
        audioDevices: {
          inputs: audioDevicesOf(devices, "audioinput"),
          outputs: audioDevicesOf(devices, "audiooutput"),
        },
      });
    } catch (error) {
      (this.deps.logError ?? console.error)("Error", error);
    }
  }

  saveVolume(kind: VolumeKind, value: number): void {
    const key = VOLUME_KEYS[kind];
    this.deps.storage.setItem(key, String(value));
    this.state.set({ [key]: value });
  }

  setVoiceActivation(voiceActivation: boolean): void {
    this.state.set({ voiceActivation });
  }

  setNoiseSuppression(noiseSuppression: boolean): void {
    this.state.set({ noiseSuppression });
  }

  setStrongNoiseSuppression(strongNoiseSuppression: boolean): void {
    this.state.set({ strongNoiseSuppression });
  }

  setEchoCancellation(echoCancellation: boolean): void {
    this.state.set({ echoCancellation });
  }

  /** A threshold in dB (kept within its range), or null to switch voice activation off. */
  setActivationThreshold(threshold: number | null): void {
    const activationThreshold = threshold === null ? null : storedThreshold(String(threshold));
    if (activationThreshold === null) this.deps.storage.removeItem(ACTIVATION_THRESHOLD_KEY);
    else this.deps.storage.setItem(ACTIVATION_THRESHOLD_KEY, String(activationThreshold));
    this.state.set({ activationThreshold });
  }

  setReleaseDelay(ms: number): void {
    const pttReleaseDelay = storedReleaseDelay(String(ms));
    this.deps.storage.setItem(RELEASE_DELAY_KEY, String(pttReleaseDelay));
    this.state.set({ pttReleaseDelay });
  }

  setSelectedMic(selectedMic: string): void {
    this.state.set({ selectedMic });
  }

  setSelectedSpeaker(selectedSpeaker: string): void {
    this.state.set({ selectedSpeaker });
  }

  setShowMutedBadge(showMutedBadge: boolean): void {
    this.deps.storage.setItem(SHOW_MUTED_BADGE_KEY, String(showMutedBadge));
    this.state.set({ showMutedBadge });
  }

  dispose(): void {
    for (const cleanup of this.cleanups.splice(0)) cleanup();
  }
}
