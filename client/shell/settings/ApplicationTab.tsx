// The "Приложение" tab: start with Windows, close to the tray, and the version.
import { CLIENT_VERSION } from "../../foundation/version";
import { useStore } from "../ui/useStore";
import type { ApplicationSettings, ApplicationSettingsState } from "./applicationSettings";
import { SettingRow, Toggle } from "../ui/settingsControls";
import { TEXTS } from "./texts";

/** What a close does; without a notification area the switch cannot help, and the row says why. */
function trayDescription({ minimizeToTray, trayAvailable }: ApplicationSettingsState): string {
  if (!trayAvailable) return TEXTS.trayUnavailable;
  return minimizeToTray ? TEXTS.closesToTray : TEXTS.closeQuits;
}

export function ApplicationTab({ application }: { application: ApplicationSettings }) {
  const state = useStore(application.state);
  return (
    <div class="settings-section">
      <h3>{TEXTS.behaviour}</h3>
      <SettingRow label={TEXTS.autostart} description={TEXTS.autostartDescription}>
        <Toggle label={TEXTS.autostart} on={state.autostart} onToggle={() => void application.toggleAutostart()} />
      </SettingRow>
      <SettingRow label={TEXTS.minimizeToTray} description={trayDescription(state)}>
        <Toggle
          label={TEXTS.minimizeToTray}
          on={state.minimizeToTray && state.trayAvailable}
          disabled={!state.trayAvailable}
          onToggle={() => void application.toggleMinimizeToTray()}
        />
      </SettingRow>
      <h3 class="settings-about">{TEXTS.about}</h3>
      <SettingRow label={TEXTS.version} description={TEXTS.versionDescription(CLIENT_VERSION)} />
    </div>
  );
}
