import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import { createHost } from "../../foundation/host";
import { memoryStore } from "../../foundation/storage";
import { fakeBridge } from "../../foundation/testing";
import { ApplicationSettings } from "./applicationSettings";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup(
  commands: Record<string, (args: Record<string, unknown>) => unknown>,
  stored: Record<string, string> = {},
) {
  const fake = fakeBridge(commands);
  const storage = memoryStore(stored);
  const showToast = vi.fn();
  const settings = new ApplicationSettings({ host: createHost(() => fake.bridge), storage, showToast });
  return { settings, storage, showToast, fake };
}

/** A host whose autostart entry follows enable and disable. */
function autostartHost(initial = false) {
  let enabled = initial;
  return {
    "plugin:autostart|is_enabled": () => enabled,
    "plugin:autostart|enable": () => void (enabled = true),
    "plugin:autostart|disable": () => void (enabled = false),
    get_minimize_to_tray: () => true,
    get_tray_available: () => true,
    set_minimize_to_tray: () => "saved",
  };
}

describe("start values", () => {
  test.each([
    ["no stored copy: on until the host answers", {}, true],
    ["a stored false: off until the host answers", { minimizeToTray: "false" }, false],
  ])("%s", async (_title, stored, shown) => {
    const { settings, storage } = setup({ ...autostartHost(true), get_minimize_to_tray: () => !shown }, stored);
    expect(settings.state.get()).toEqual({ autostart: false, minimizeToTray: shown, trayAvailable: true });
    await vi.runAllTimersAsync();
    expect(settings.state.get()).toEqual({ autostart: true, minimizeToTray: !shown, trayAvailable: true });
    expect(storage.getItem("minimizeToTray")).toBe(String(!shown));
  });

  it("host failures leave off and the stored copy", async () => {
    const { settings, storage } = setup({}, { minimizeToTray: "false" });
    await vi.runAllTimersAsync();
    expect(settings.state.get()).toEqual({ autostart: false, minimizeToTray: false, trayAvailable: true });
    expect(storage.getItem("minimizeToTray")).toBe("false");
  });

  test.each([
    ["a host with a notification area", { get_tray_available: () => true }, true],
    ["a host without one: a close ends the program", { get_tray_available: () => false }, false],
    ["a host that cannot tell: taken as present", {}, true],
  ])("%s", async (_title, trayCommand, available) => {
    const { settings } = setup({ get_minimize_to_tray: () => available, ...trayCommand });
    await vi.runAllTimersAsync();
    expect(settings.state.get()).toMatchObject({ minimizeToTray: available, trayAvailable: available });
  });
});

describe("toggling autostart", () => {
  it("on and off with their notices", async () => {
    const { settings, showToast, fake } = setup(autostartHost());
    await vi.runAllTimersAsync();
    const toggled = settings.toggleAutostart();
    expect(settings.state.get().autostart).toBe(true);
    await toggled;
    await settings.toggleAutostart();
    expect(settings.state.get().autostart).toBe(false);
    expect(showToast.mock.calls).toEqual([
      ["Автозапуск включен", "success"],
      ["Автозапуск выключен", "success"],
    ]);
    expect(fake.calls.map((c) => c.cmd).filter((cmd) => cmd.startsWith("plugin:autostart"))).toEqual([
      "plugin:autostart|is_enabled",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:autostart|disable",
      "plugin:autostart|is_enabled",
    ]);
  });

  test.each([
    [
      "a host that refuses silently: what it reports",
      { "plugin:autostart|is_enabled": () => false, "plugin:autostart|enable": () => null },
      "Не удалось изменить автозапуск",
    ],
    ["a host without the facility: the previous value", {}, "Функция недоступна в этой версии"],
    [
      "another error: the previous value and its message",
      {
        "plugin:autostart|is_enabled": () => false,
        "plugin:autostart|enable": () => {
          throw "permission denied";
        },
      },
      "Ошибка: permission denied",
    ],
  ])("%s", async (_title, commands, notice) => {
    const { settings, showToast } = setup(commands);
    await vi.runAllTimersAsync();
    await settings.toggleAutostart();
    expect(settings.state.get().autostart).toBe(false);
    expect(showToast).toHaveBeenCalledWith(notice, "error");
  });

  it("outside the host it is unavailable", async () => {
    const showToast = vi.fn();
    const settings = new ApplicationSettings({ host: createHost(() => undefined), storage: memoryStore(), showToast });
    await settings.toggleAutostart();
    expect(settings.state.get().autostart).toBe(false);
    expect(showToast).toHaveBeenCalledWith("Функция недоступна в этой версии", "error");
  });
});

describe("toggling minimize to tray", () => {
  it("stores at once, tells the host, and names the outcome", async () => {
    const { settings, storage, showToast, fake } = setup(autostartHost());
    await vi.runAllTimersAsync();
    await settings.toggleMinimizeToTray();
    expect(settings.state.get().minimizeToTray).toBe(false);
    expect(storage.getItem("minimizeToTray")).toBe("false");
    await settings.toggleMinimizeToTray();
    expect(fake.calls.filter((c) => c.cmd === "set_minimize_to_tray").map((c) => c.args)).toEqual([
      { enabled: false },
      { enabled: true },
    ]);
    expect(showToast.mock.calls).toEqual([
      ["При закрытии — выход из приложения", "success"],
      ["При закрытии — сворачивание в трей", "success"],
    ]);
  });

  it("a failure to save keeps the new value", async () => {
    const { settings, storage, showToast } = setup({ get_minimize_to_tray: () => true });
    await vi.runAllTimersAsync();
    await settings.toggleMinimizeToTray();
    expect(settings.state.get().minimizeToTray).toBe(false);
    expect(storage.getItem("minimizeToTray")).toBe("false");
    expect(showToast).toHaveBeenCalledWith("Ошибка сохранения настройки", "error");
  });
});
