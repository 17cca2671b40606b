// The settings dialog: title, the two tabs, the open tab's section and "Закрыть". It opens on "Звук"
// every time, and closing it ends a hotkey recording that is under way.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import type { SharedState } from "../../foundation/features";
import type { Store } from "../../foundation/store";
import type { AudioSettings } from "../../voice/audioSettings";
import type { Hotkeys, HotkeysState } from "../../voice/hotkeys";
import { browserMedia, type MediaFacilities } from "../../voice/microphone";
import { SoundTab, type SoundTabActions } from "../../voice/SoundTab";
import { Modal } from "../ui/Modal";
import { useStore } from "../ui/useStore";
import { ApplicationTab } from "./ApplicationTab";
import type { ApplicationSettings } from "./applicationSettings";
import { TEXTS } from "./texts";
import "./settings.css";

export type SettingsTab = "audio" | "application";

const TABS: Array<[SettingsTab, string]> = [
  ["audio", TEXTS.soundTab],
  ["application", TEXTS.applicationTab],
];

/** What the dialog's tabs set, and how it closes. */
export interface SettingsParts {
  audio: AudioSettings;
  hotkeys: Hotkeys;
  application: ApplicationSettings;
  close(): void;
}

interface SettingsDialogProps {
  /** While a hotkey is being recorded, Escape and Tab are keys to record. */
  hotkeys: Store<HotkeysState>;
  tabs: Record<SettingsTab, ComponentChildren>;
  onClose(): void;
}

function SettingsDialog({ hotkeys, tabs, onClose }: SettingsDialogProps) {
  const [tab, setTab] = useState<SettingsTab>("audio");
  const { recordingHotkey } = useStore(hotkeys);
  return (
    <Modal title={TEXTS.settings} class="settings-modal" onClose={onClose} keys={recordingHotkey === null}>
      <div class="settings-tabs" role="tablist">
        {TABS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={id === tab}
            class={id === tab ? "settings-tab active" : "settings-tab"}
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      {tabs[tab]}
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={onClose}>
          {TEXTS.close}
        </button>
      </div>
    </Modal>
  );
}

export function settingsViews(parts: SettingsParts, dialog: Store<{ open: boolean }>, shared: Store<SharedState>) {
  const { audio, hotkeys, application } = parts;
  const soundActions: SoundTabActions = {
    chooseMic: (deviceId) => audio.setSelectedMic(deviceId),
    chooseSpeaker: (deviceId) => audio.setSelectedSpeaker(deviceId),
    setVolume: (kind, value) => audio.saveVolume(kind, value),
    setVoiceActivation: (on) => audio.setVoiceActivation(on),
    setNoiseSuppression: (on) => audio.setNoiseSuppression(on),
    setStrongNoiseSuppression: (on) => audio.setStrongNoiseSuppression(on),
    setEchoCancellation: (on) => audio.setEchoCancellation(on),
    setActivationThreshold: (db) => audio.setActivationThreshold(db),
    setReleaseDelay: (ms) => audio.setReleaseDelay(ms),
    setShowMutedBadge: (on) => audio.setShowMutedBadge(on),
    recordHotkey: (kind) => hotkeys.startRecordingHotkey(kind),
    clearHotkey: (kind) => hotkeys.setHotkey(kind, ""),
  };
  const close = () => parts.close();
  // The microphone check's capture may be the page's first: the devices get their names then.
  const checkMedia: MediaFacilities = {
    ...browserMedia,
    getUserMedia: (constraints) =>
      browserMedia.getUserMedia(constraints).then((stream) => {
        void audio.readDevices();
        return stream;
      }),
  };
  const Settings = () => {
    const { open } = useStore(dialog);
    const { hasActiveRoom, micMuted } = useStore(shared);
    if (!open) return null;
    const tabs = {
      audio: (
        <SoundTab
          audio={audio.state}
          hotkeys={hotkeys.state}
          actions={soundActions}
          micMuted={hasActiveRoom && micMuted}
          micCheck={{ media: checkMedia }}
        />
      ),
      application: (
        <ApplicationTab
          state={application.state}
          onToggleAutostart={() => void application.toggleAutostart()}
          onToggleMinimizeToTray={() => void application.toggleMinimizeToTray()}
        />
      ),
    };
    return <SettingsDialog hotkeys={hotkeys.state} tabs={tabs} onClose={close} />;
  };
  return { settings: Settings };
}
