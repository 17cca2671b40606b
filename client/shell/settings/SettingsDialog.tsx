// The settings dialog: title, the two tabs, the open tab's section and "Закрыть". It opens on "Звук"
// every time, and closing it ends a hotkey recording that is under way.
import { useState } from "preact/hooks";
import type { FeatureContext } from "../../foundation/features";
import { useStore } from "../useStore";
import { ApplicationTab } from "./ApplicationTab";
import type { SettingsFeature } from "./settingsFeature";
import { SoundTab } from "../../voice/SoundTab";
import "./settings.css";

export type SettingsTab = "audio" | "application";

const TABS: Array<[SettingsTab, string]> = [
  ["audio", "Звук"],
  ["application", "Приложение"],
];

function SettingsDialog({ feature }: { feature: SettingsFeature }) {
  const [tab, setTab] = useState<SettingsTab>("audio");
  return (
    <div
      class="modal-overlay"
      onClick={(event) => {
        if (event.target === event.currentTarget) feature.close();
      }}
    >
      <div class="modal settings-modal">
        <h2 class="modal-title">Настройки</h2>
        <div class="settings-tabs">
          {TABS.map(([id, label]) => (
            <button
              key={id}
              type="button"
              class={id === tab ? "settings-tab active" : "settings-tab"}
              onClick={() => setTab(id)}
            >
              {label}
            </button>
          ))}
        </div>
        {tab === "audio" ? (
          <SoundTab audio={feature.audio} hotkeys={feature.hotkeys} />
        ) : (
          <ApplicationTab application={feature.application} />
        )}
        <div class="modal-actions">
          <button type="button" class="btn-cancel" onClick={() => feature.close()}>
            Закрыть
          </button>
        </div>
      </div>
    </div>
  );
}

export function settingsViews(feature: SettingsFeature, ctx: FeatureContext) {
  const Settings = () => {
    const { settingsOpen } = useStore(ctx.shared);
    return settingsOpen ? <SettingsDialog feature={feature} /> : null;
  };
  return { settings: Settings };
}
