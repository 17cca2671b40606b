import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { chromium, type Browser, type BrowserContext } from "playwright-core";
import type { HostCall, TestWindow } from "./testWindow";

/**
 * The flags every test browser of the project runs with: nothing leaves the machine, media devices are fakes,
 * and a browser has no one to answer its capture prompt, so the prompt answers itself.
 */
const TEST_FLAGS: Record<"offline" | "headless" | "webrtc" | "capturePrompt", string[]> = JSON.parse(
  readFileSync(resolve(__dirname, "../../tests/chromium-flags.json"), "utf8"),
);

export const CHROMIUM_FLAGS = [...TEST_FLAGS.headless, ...TEST_FLAGS.offline];
export const WEBRTC_FLAGS = [...TEST_FLAGS.webrtc, ...TEST_FLAGS.capturePrompt];

export const launchBrowser = (): Promise<Browser> =>
  chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_FLAGS, headless: true });

export interface PageSetup {
  /** Where discovery looks: the address probed first and the scanned prefixes. */
  discovery: { localAddress: string; prefixes: string[] };
  /** Plays the host's bridge with this machine identifier; none = a plain browser. */
  hardwareId?: string;
}

/**
 * A fresh profile. Every document gets the discovery addresses, a toast recorder (`__toasts`) and,
 * when asked, a stand-in host bridge that records window titles (`__titles`).
 */
export async function newContext(browser: Browser, setup: PageSetup): Promise<BrowserContext> {
  const context = await browser.newContext();
  await context.addInitScript((s: PageSetup) => {
    const w = window as unknown as TestWindow;
    w.__VELMORA_DISCOVERY__ = s.discovery;
    w.__toasts = [];
    let last: string | null = null;
    new MutationObserver(() => {
      const text = document.querySelector(".toast")?.textContent ?? null;
      if (text !== null && text !== last) w.__toasts.push(text);
      last = text;
    }).observe(document, { subtree: true, childList: true, characterData: true });
    if (!s.hardwareId) return;
    w.__titles = [];
    const commands: Record<string, (args: HostCall["args"]) => unknown> = {
      get_hardware_id: () => s.hardwareId,
      "plugin:os|hostname": () => "club-pc-07",
      "plugin:fs|exists": () => false,
      "plugin:window|set_title": (args) => void w.__titles.push(String(args.value)),
    };
    let nextId = 1;
    w.__VERIV__ = {
      label: "main",
      invoke: (cmd: string, args: HostCall["args"]) =>
        commands[cmd] ? Promise.resolve(commands[cmd](args)) : Promise.reject("Command " + cmd + " not found"),
      callback: () => nextId++,
      uncallback: () => {},
    };
  }, setup);
  return context;
}
