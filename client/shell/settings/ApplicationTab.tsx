// The "Приложение" tab: start with Windows, close to the tray, and the version.
import type { Store } from "../../foundation/store";
import { CLIENT_VERSION } from "../../foundation/version";
import { useStore } from "../ui/useStore";
import type { ApplicationSettingsState } from "./applicationSettings";
import { SettingRow, ToggleRow } from "../ui/settingsControls";
import { TEXTS } from "./texts";

/** What a close does; without a notification area the switch cannot help, and the row says why. */
function trayDescription({ minimizeToTray, trayAvailable }: ApplicationSettingsState): string {
  if (!trayAvailable) return TEXTS.trayUnavailable;
  return minimizeToTray ? TEXTS.closesToTray : TEXTS.closeQuits;
}

export interface ApplicationTabProps {
  state: Store<ApplicationSettingsState>;
  onToggleAutostart(): void;
  onToggleMinimizeToTray(): void;
}

export function ApplicationTab(props: ApplicationTabProps) {
  const state = useStore(props.state);
  return (
    <div class="settings-section">
      <h3>{TEXTS.behaviour}</h3>
      <ToggleRow
        label={TEXTS.autostart}
        description={TEXTS.autostartDescription}
        on={state.autostart}
        onToggle={props.onToggleAutostart}
      />
      <ToggleRow
        label={TEXTS.minimizeToTray}
        description={trayDescription(state)}
        on={state.minimizeToTray && state.trayAvailable}
        disabled={!state.trayAvailable}
        onToggle={props.onToggleMinimizeToTray}
      />
      <h3 class="settings-about">{TEXTS.about}</h3>
      <SettingRow label={TEXTS.version} description={TEXTS.versionDescription(CLIENT_VERSION)} />
    </div>
  );
}
