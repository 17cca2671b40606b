// The audio settings module: volumes and the in-game badge (kept across runs), the transmission mode, noise
// suppression and the chosen devices (back to their defaults at every start), and the system's audio devices.
import type { KeyValueStore } from "../foundation/storage";
import { createStore, type Store } from "../foundation/store";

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
