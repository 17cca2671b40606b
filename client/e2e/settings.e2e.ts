// The settings dialog and push-to-talk in the browser: the development club and media servers on
// loopback, a stand-in host bridge that records commands and can send the host's push-to-talk events.
// Opens the dialog from the gear, switches to "Рация", joins the own room muted, talks while the
// back-quote key (or the host's press) is held, and records a deafen hotkey.
import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { voiceSuite } from "./voiceSuite";
import type { HostCall, TestWindow } from "./testWindow";
import { eventually } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.2.50";
const STATIC = "127.0.2.250";

const suite = voiceSuite({ club: CLUB, static: STATIC, clubName: "Клуб Рация" });

/**
 * A host bridge for the page: answers the commands the client sends (recorded in `__hostCalls`), keeps
 * the callbacks of event listeners and shortcut handlers, and `__hostEmit(event)` plays a host event.
 */
function standInHost() {
  const w = window as unknown as TestWindow;
  const calls: HostCall[] = [];
  const callbacks = new Map<number, (message: unknown) => void>();
  const listeners = new Map<string, Set<number>>();
  let nextId = 1;
  const commands: Record<string, (args: HostCall["args"]) => unknown> = {
    "plugin:os|hostname": () => "club-pc-50",
    "plugin:fs|exists": () => false,
    "plugin:window|set_title": () => null,
    "plugin:event|listen": (args) => {
      const event = String(args.event);
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(Number(args.handler));
      return nextId++;
    },
    "plugin:event|unlisten": () => null,
    "plugin:autostart|is_enabled": () => false,
    get_minimize_to_tray: () => true,
    "plugin:global-shortcut|register": () => null,
    "plugin:global-shortcut|unregister": () => null,
    start_ptt_listener: () => null,
    stop_ptt_listener: () => "stopped",
    show_mute_overlay: () => null,
  };
  w.__hostCalls = calls;
  w.__hostEmit = (event: string) => {
    for (const id of listeners.get(event) ?? []) callbacks.get(id)?.({ event, id: 0, payload: null });
  };
  w.__VERIV__ = {
    label: "main",
    invoke: (cmd: string, args: HostCall["args"]) => {
      calls.push({ cmd, args });
      return commands[cmd] ? Promise.resolve(commands[cmd](args)) : Promise.reject("Command " + cmd + " not found");
    },
    callback: (fn: (message: unknown) => void) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback: (id: number) => void callbacks.delete(id),
  };
}

const hostCalls = (page: Page, prefix: string) =>
  page.evaluate((p) => (window as unknown as TestWindow).__hostCalls.filter((c) => c.cmd.startsWith(p)), prefix);
/** The shortcuts named by the recorded host commands that begin with `prefix`. */
const shortcutCalls = async (page: Page, prefix: string) =>
  (await hostCalls(page, "plugin:global-shortcut" + prefix)).map((c) => c.args.shortcuts);
const ownTileMuted = (page: Page) =>
  page
    .locator(".participant", { hasText: "(ты)" })
    .locator(".participant-mic")
    .getAttribute("class")
    .then((c) => c?.includes("muted") ?? null);

describe("settings and push-to-talk in the browser", () => {
  let page: Page;

  test("signs in inside a stand-in host and opens the settings from the gear", async () => {
    page = await suite.signIn("Рация", { initScript: standInHost });

    await page.locator('.header-btn[data-tooltip="Настройки"]').click();
    await expect.poll(() => page.locator(".settings-tab.active").textContent()).toBe("Звук");
    // The fake capture device is listed by the browser.
    expect(await page.locator(".device-select").first().locator("option").count()).toBeGreaterThan(1);
    await eventually(() => shortcutCalls(page, "")).toEqual([["Backquote"]]);
  });

  test("records a deafen hotkey and makes it a shortcut", async () => {
    await page.locator(".hotkey-btn").nth(1).click();
    expect(await page.locator(".hotkey-btn.recording").textContent()).toBe("Нажмите клавиши...");
    await page.keyboard.press("Control+Shift+KeyD");
    await eventually(() => page.locator(".hotkey-btn").nth(1).textContent()).toBe("Ctrl+Shift+D");
    expect(await page.evaluate(() => localStorage.getItem("deafenHotkey"))).toBe("Ctrl+Shift+D");
    await eventually(() => shortcutCalls(page, "|register")).toEqual([["Backquote"], ["Ctrl+Shift+D"]]);
  });

  test("switches to Рация: the mute shortcut goes, the descriptions change", async () => {
    await page.locator(".mode-select").selectOption("ptt");
    await eventually(() => page.locator(".setting-description", { hasText: "Нажми и говори" }).count()).toBe(1);
    await eventually(() => shortcutCalls(page, "|unregister")).toEqual([["Backquote"]]);
    await page.getByRole("button", { name: "Закрыть" }).click();
    await eventually(() => page.locator(".settings-modal").count()).toBe(0);
  });

  test("joins the own room with the microphone muted and the host listener started", async () => {
    await page.locator(".room-connect-btn").click();
    await eventually(() => ownTileMuted(page)).toBe(true);
    expect(await page.locator(".voice-btn.mute").textContent()).toBe(" Микрофон выкл.");
    await eventually(async () => (await hostCalls(page, "start_ptt_listener")).map((c) => c.args)).toEqual([
      { key: "`" },
    ]);
  });

  test("holding back-quote in the window opens the microphone; letting go mutes it", async () => {
    await page.keyboard.down("Backquote");
    await eventually(() => ownTileMuted(page)).toBe(false);
    expect(await page.locator(".mic-indicator").getAttribute("data-tooltip")).toBe("Микрофон включен");
    await page.keyboard.up("Backquote");
    await eventually(() => ownTileMuted(page)).toBe(true);
    expect(await page.locator(".mic-indicator").getAttribute("data-tooltip")).toBe("Микрофон выключен");
  });

  test("the host's press and release do the same, and neither flashes the overlay", async () => {
    await page.evaluate(() => (window as unknown as TestWindow).__hostEmit("ptt-press"));
    await eventually(() => ownTileMuted(page)).toBe(false);
    await page.evaluate(() => (window as unknown as TestWindow).__hostEmit("ptt-release"));
    await eventually(() => ownTileMuted(page)).toBe(true);
    expect(await hostCalls(page, "show_mute_overlay")).toEqual([]);
  });

  test("leaving the room stops the host listener", async () => {
    await page.locator(".voice-btn.disconnect").click();
    await eventually(async () => (await hostCalls(page, "stop_ptt_listener")).length).toBe(1);
  });
});
