// The settings dialog: title, the two tabs, the open tab's section and "Закрыть". It opens on "Звук"
// every time, and closing it ends a hotkey recording that is under way.
import { useState } from "preact/hooks";
import type { FeatureContext } from "../../foundation/features";
import { Modal } from "../ui/Modal";
import { useStore } from "../ui/useStore";
import { ApplicationTab } from "./ApplicationTab";
import type { SettingsFeature } from "./settingsFeature";
import { SoundTab } from "../../voice/SoundTab";
import "./settings.css";

export type SettingsTab = "audio" | "application";

const TABS: Array<[SettingsTab, string]> = [
  ["audio", "Звук"],
  ["application", "Приложение"],
];

function SettingsDialog({ feature, micMuted }: { feature: SettingsFeature; micMuted: boolean }) {
  const [tab, setTab] = useState<SettingsTab>("audio");
  // While a hotkey is being recorded, Escape and Tab are keys to record.
  const { recordingHotkey } = useStore(feature.hotkeys.state);
  return (
    <Modal title="Настройки" class="settings-modal" onClose={() => feature.close()} keys={recordingHotkey === null}>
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
        <SoundTab audio={feature.audio} hotkeys={feature.hotkeys} micMuted={micMuted} />
      ) : (
        <ApplicationTab application={feature.application} />
      )}
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={() => feature.close()}>
          Закрыть
        </button>
      </div>
    </Modal>
  );
}

export function settingsViews(feature: SettingsFeature, ctx: FeatureContext) {
  const Settings = () => {
    const { settingsOpen, hasActiveRoom, micMuted } = useStore(ctx.shared);
    return settingsOpen ? <SettingsDialog feature={feature} micMuted={hasActiveRoom && micMuted} /> : null;
  };
  return { settings: Settings };
}
