// The settings feature: the audio settings, hotkey and application settings modules, the global mute and
// deafen shortcuts, the room owner's mute, and the settings dialog. It comes before the rooms feature,
// which reads `audioSettings` for the voice room.
import { audioOutput, type AudioOutput } from "../../foundation/audioOutput";
import type { AudioSettingsSource, SettingsDialogSource, VoiceRoomSettings } from "../../foundation/contracts";
import type { Feature, FeatureFactory } from "../../foundation/features";
import type { KeyValueStore } from "../../foundation/storage";
import { createStore, type Store } from "../../foundation/store";
import { AudioSettings, type MediaDevicesLike } from "../../voice/audioSettings";
import { GlobalShortcuts, wantedShortcuts } from "../../voice/globalShortcuts";
import { Hotkeys } from "../../voice/hotkeys";
import { chosenDevice } from "../../voice/microphone";
import { PlayerVolumes } from "../../voice/playerVolumes";
import { ApplicationSettings } from "./applicationSettings";
import { settingsViews } from "./SettingsDialog";
import { TEXTS } from "./texts";

export interface SettingsFeature extends Feature, AudioSettingsSource, SettingsDialogSource {
  slot: "settings";
  audio: AudioSettings;
  hotkeys: Hotkeys;
  application: ApplicationSettings;
  playerVolumes: PlayerVolumes;
  close(): void;
}

export interface SettingsFeatureOptions {
  storage?: KeyValueStore;
  mediaDevices?: MediaDevicesLike | null;
  /** Where hotkey recording listens. */
  window?: EventTarget;
  /** The page's audio output, which plays on the chosen speakers; the shared one unless given. */
  output?: AudioOutput;
}

/** What the voice room takes of the settings: devices, noise suppression, volumes and the mode. */
function voiceRoomSettings(audio: AudioSettings, hotkeys: Hotkeys, players: PlayerVolumes): VoiceRoomSettings {
  const a = audio.state.get();
  return {
    micDeviceId: a.selectedMic,
    speakerDeviceId: a.selectedSpeaker,
    noiseSuppression: a.noiseSuppression,
    strongNoiseSuppression: a.strongNoiseSuppression,
    echoCancellation: a.echoCancellation,
    activationThreshold: a.activationThreshold,
    pttReleaseDelay: a.pttReleaseDelay,
    inputVolume: a.inputVolume,
    outputVolume: a.outputVolume,
    playerVolumes: players.state.get().volumes,
    pttMode: !a.voiceActivation,
    pttKey: hotkeys.state.get().micHotkey,
    showMutedBadge: a.showMutedBadge,
  };
}

const sameSettings = (a: VoiceRoomSettings, b: VoiceRoomSettings) =>
  (Object.keys(a) as Array<keyof VoiceRoomSettings>).every((key) => a[key] === b[key]);

export const createSettingsFeature =
  (options: SettingsFeatureOptions = {}): FeatureFactory =>
  (ctx) => {
    const storage = options.storage ?? window.localStorage;
    const mediaDevices = options.mediaDevices === undefined ? navigator.mediaDevices : options.mediaDevices;
    const audio = new AudioSettings({ storage, mediaDevices: mediaDevices ?? undefined });
    const application = new ApplicationSettings({ host: ctx.host, storage, showToast: ctx.showToast });
    const hotkeys = new Hotkeys({ storage, showToast: ctx.showToast, target: options.window ?? window });
    const playerVolumes = new PlayerVolumes(storage);

    // One source of truth: the modules; the voice room's settings are derived from them.
    const audioSettings: Store<VoiceRoomSettings> = createStore(voiceRoomSettings(audio, hotkeys, playerVolumes));
    const shortcuts = new GlobalShortcuts(ctx.host, {
      mute: () => ctx.shared.get().voiceRoom?.toggleMute(),
      deafen: () => ctx.shared.get().voiceRoom?.toggleDeafen(),
    });
    const output = options.output ?? audioOutput;
    const sync = () => {
      output.route(chosenDevice(audio.state.get().selectedSpeaker) ?? "");
      const next = voiceRoomSettings(audio, hotkeys, playerVolumes);
      if (!sameSettings(next, audioSettings.get())) audioSettings.set(next);
      const { micHotkey, deafenHotkey } = hotkeys.state.get();
      shortcuts.sync(wantedShortcuts(audio.state.get().voiceActivation, micHotkey, deafenHotkey));
    };
    const cleanups = [audio.state.subscribe(sync), hotkeys.state.subscribe(sync), playerVolumes.state.subscribe(sync)];
    sync();

    const settingsDialog = createStore({ open: false });
    const feature: SettingsFeature = {
      slot: "settings",
      audio,
      hotkeys,
      application,
      audioSettings,
      playerVolumes,
      settingsDialog,
      openSettings: () => {
        void audio.readDevices();
        settingsDialog.set({ open: true });
      },
      close: () => {
        hotkeys.stopRecording();
        settingsDialog.set({ open: false });
      },
      realtime: {
        // The owner's mute: the notice always, the toggle (tone, overlay) only for an open microphone.
        onRoomMuted: ({ by }) => {
          ctx.showToast(TEXTS.roomMuted(by), "info");
          const voiceRoom = ctx.shared.get().voiceRoom;
          if (voiceRoom && !voiceRoom.isMuted()) voiceRoom.toggleMute();
        },
      },
      dispose: () => {
        cleanups.forEach((cleanup) => cleanup());
        shortcuts.dispose();
        hotkeys.dispose();
        audio.dispose();
      },
    };
    feature.views = settingsViews(feature, settingsDialog, ctx.shared);
    return feature;
  };
