// The "Приложение" tab: start with Windows, close to the tray, and the version.
import { CLIENT_VERSION } from "../../foundation/version";
import { useStore } from "../ui/useStore";
import { APPLICATION_TEXTS, type ApplicationSettings, type ApplicationSettingsState } from "./applicationSettings";
import { SettingRow, Toggle } from "../ui/settingsControls";

/** What a close does; without a notification area the switch cannot help, and the row says why. */
function trayDescription({ minimizeToTray, trayAvailable }: ApplicationSettingsState): string {
  if (!trayAvailable) return APPLICATION_TEXTS.trayUnavailable;
  return minimizeToTray ? "При закрытии — в трей" : "При закрытии — выход";
}

export function ApplicationTab({ application }: { application: ApplicationSettings }) {
  const state = useStore(application.state);
  return (
    <div class="settings-section">
      <h3>Поведение</h3>
      <SettingRow label="Запуск при старте Windows" description="Автоматически запускать приложение">
        <Toggle label="Запуск при старте Windows" on={state.autostart} onToggle={() => void application.toggleAutostart()} />
      </SettingRow>
      <SettingRow label="Сворачивать в трей" description={trayDescription(state)}>
        <Toggle
          label="Сворачивать в трей"
          on={state.minimizeToTray && state.trayAvailable}
          disabled={!state.trayAvailable}
          onToggle={() => void application.toggleMinimizeToTray()}
        />
      </SettingRow>
      <h3 class="settings-about">О приложении</h3>
      <SettingRow label="Версия" description={`Velmora Vede v${CLIENT_VERSION}`} />
    </div>
  );
}
