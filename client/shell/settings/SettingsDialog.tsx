// The settings dialog: title, the two tabs, the open tab's section and "Закрыть". It opens on "Звук"
// every time, and closing it ends a hotkey recording that is under way.
import { useState } from "preact/hooks";
import type { SharedState } from "../../foundation/features";
import type { Store } from "../../foundation/store";
import type { AudioSettings } from "../../voice/audioSettings";
import type { Hotkeys } from "../../voice/hotkeys";
import { Modal } from "../ui/Modal";
import { useStore } from "../ui/useStore";
import { ApplicationTab } from "./ApplicationTab";
import type { ApplicationSettings } from "./applicationSettings";
import { SoundTab } from "../../voice/SoundTab";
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

function SettingsDialog({ parts, micMuted }: { parts: SettingsParts; micMuted: boolean }) {
  const [tab, setTab] = useState<SettingsTab>("audio");
  // While a hotkey is being recorded, Escape and Tab are keys to record.
  const { recordingHotkey } = useStore(parts.hotkeys.state);
  return (
    <Modal title={TEXTS.settings} class="settings-modal" onClose={() => parts.close()} keys={recordingHotkey === null}>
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
      {tab === "audio" ? (
        <SoundTab audio={parts.audio} hotkeys={parts.hotkeys} micMuted={micMuted} />
      ) : (
        <ApplicationTab application={parts.application} />
      )}
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={() => parts.close()}>
          {TEXTS.close}
        </button>
      </div>
    </Modal>
  );
}

export function settingsViews(parts: SettingsParts, dialog: Store<{ open: boolean }>, shared: Store<SharedState>) {
  const Settings = () => {
    const { open } = useStore(dialog);
    const { hasActiveRoom, micMuted } = useStore(shared);
    return open ? <SettingsDialog parts={parts} micMuted={hasActiveRoom && micMuted} /> : null;
  };
  return { settings: Settings };
}
