// Start with Windows and close to the tray. The host holds both; this module shows them, keeps a copy
// of the tray flag for the time before the host answers, and asks the host to change them.
import type { Host } from "../../foundation/host";
import type { KeyValueStore } from "../../foundation/storage";
import { createStore, type Store } from "../../foundation/store";
import type { ShowToast } from "../../foundation/toast";
import { TEXTS } from "./texts";

export interface ApplicationSettingsState {
  autostart: boolean;
  minimizeToTray: boolean;
  /** The host has a notification area to hide the window in; without one a close ends the program. */
  trayAvailable: boolean;
}

export const MINIMIZE_TO_TRAY_KEY = "minimizeToTray";

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The host has no autostart facility: a missing command or plugin, or no host at all. */
const isUnavailable = (message: string) => message.includes("not found") || message.includes("plugin");

export interface ApplicationSettingsDeps {
  host: Host;
  storage: KeyValueStore;
  showToast: ShowToast;
}

export class ApplicationSettings {
  readonly state: Store<ApplicationSettingsState>;

  constructor(private readonly deps: ApplicationSettingsDeps) {
    this.state = createStore<ApplicationSettingsState>({
      autostart: false,
      minimizeToTray: deps.storage.getItem(MINIMIZE_TO_TRAY_KEY) !== "false",
      trayAvailable: true,
    });
    void this.load();
  }

  /** Asks the host for both values and whether it has a tray; a failure leaves what is shown. */
  async load(): Promise<void> {
    const { host, storage } = this.deps;
    if (!host.inHost()) return;
    await Promise.all([
      host
        .invoke<boolean>("plugin:autostart|is_enabled")
        .then((enabled) => this.state.set({ autostart: enabled === true }))
        .catch(() => undefined),
      host
        .invoke<boolean>("get_minimize_to_tray")
        .then((enabled) => {
          this.state.set({ minimizeToTray: enabled === true });
          storage.setItem(MINIMIZE_TO_TRAY_KEY, String(enabled === true));
        })
        .catch(() => undefined),
      host
        .invoke<boolean>("get_tray_available")
        .then((available) => this.state.set({ trayAvailable: available !== false }))
        .catch(() => undefined),
    ]);
  }

  async toggleAutostart(): Promise<void> {
    const { host, showToast } = this.deps;
    const previous = this.state.get().autostart;
    const wanted = !previous;
    this.state.set({ autostart: wanted });
    try {
      if (!host.inHost()) throw new Error("plugin unavailable outside the host");
      await host.invoke(wanted ? "plugin:autostart|enable" : "plugin:autostart|disable");
      const enabled = (await host.invoke<boolean>("plugin:autostart|is_enabled")) === true;
      if (enabled !== wanted) {
        this.state.set({ autostart: enabled });
        showToast(TEXTS.autostartNotChanged, "error");
        return;
      }
      showToast(enabled ? TEXTS.autostartOn : TEXTS.autostartOff, "success");
    } catch (error) {
      this.state.set({ autostart: previous });
      const message = messageOf(error);
      showToast(isUnavailable(message) ? TEXTS.unavailable : TEXTS.error(message), "error");
    }
  }

  /** Shown and stored at once; a failure to save on the host does not take it back. */
  async toggleMinimizeToTray(): Promise<void> {
    const { host, storage, showToast } = this.deps;
    const enabled = !this.state.get().minimizeToTray;
    this.state.set({ minimizeToTray: enabled });
    storage.setItem(MINIMIZE_TO_TRAY_KEY, String(enabled));
    try {
      await host.invoke("set_minimize_to_tray", { enabled });
      showToast(enabled ? TEXTS.trayOn : TEXTS.trayOff, "success");
    } catch {
      showToast(TEXTS.traySaveFailed, "error");
    }
  }
}
