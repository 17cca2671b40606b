import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { spawnSync } from "node:child_process";
import { CdpPage, hostAvailable, startHost, startXvfb, type HostRun } from "./host";

const DEBUG = "127.0.1.113:9335";

const xdotool = (display: string, ...args: string[]) =>
  spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" }).stdout.trim();

interface WindowBox {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The mapped top-level windows of the display with their position and size. */
function visibleWindows(display: string): WindowBox[] {
  return xdotool(display, "search", "--onlyvisible", "--name", ".*")
    .split("\n")
    .filter(Boolean)
    .map((id) => {
      const geometry = xdotool(display, "getwindowgeometry", id);
      const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(geometry) ?? [];
      const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(geometry) ?? [];
      return { id, x: Number(x), y: Number(y), width: Number(width), height: Number(height) };
    });
}

const isBadge = (box: WindowBox) => box.x === 20 && box.y === 20 && box.width === 56 && box.height === 56;
const delay = (ms: number) => new Promise((done) => setTimeout(done, ms));

// Needs the built program (build/velmora-vede-veriv, or VERIV_HOST_EXECUTABLE); skipped without it.
describe.skipIf(!hostAvailable())("push-to-talk and the mute overlay in the real host (Xvfb)", () => {
  let xvfb: { display: string; stop(): Promise<void> };
  let host: HostRun;

  beforeAll(async () => {
    xvfb = await startXvfb();
    host = await startHost({ display: xvfb.display, debugAddress: DEBUG });
    await host.page.waitFor(`typeof window.__VERIV__?.invoke === "function"`);
    await host.page.evaluate(`(async () => {
      const bridge = window.__VERIV__;
      window.__pttEvents = [];
      for (const event of ["ptt-press", "ptt-release"]) {
        await bridge.invoke("plugin:event|listen", {
          event,
          target: { kind: "Any" },
          handler: bridge.callback((message) => window.__pttEvents.push(message.event)),
        });
      }
      await bridge.invoke("start_ptt_listener", { key: "\`" });
    })()`);
    await delay(500); // the first start launches the hook thread, which then selects its input events
  });

  afterAll(async () => {
    await host?.stop();
    await xvfb?.stop();
  });

  test.each([
    {
      title: "a plain key",
      combination: "`",
      unrelated: [["key", "a"], ["click", "1"]],
      press: ["keydown", "grave"],
      release: ["keyup", "grave"],
    },
    {
      title: "Control and back-quote",
      combination: "CTRL+`",
      unrelated: [["key", "grave"], ["key", "ctrl"]],
      press: ["keydown", "ctrl", "keydown", "grave"],
      release: ["keyup", "grave", "keyup", "ctrl"],
    },
    {
      title: "X button 1",
      combination: "MOUSE4",
      unrelated: [["click", "9"], ["click", "2"]],
      press: ["mousedown", "8"],
      release: ["mouseup", "8"],
    },
  ])("$title pressed anywhere reaches the page as ptt-press, then ptt-release", async (run) => {
    const page = host.page;
    expect(await page.evaluate(`window.__VERIV__.invoke("start_ptt_listener", { key: ${JSON.stringify(run.combination)} })`)).toBe(
      "PTT listener started",
    );
    await page.evaluate(`window.__pttEvents.length = 0`);

    for (const input of run.unrelated) xdotool(xvfb.display, ...input);
    xdotool(xvfb.display, ...run.press);
    await page.waitFor(`window.__pttEvents.length === 1`);
    xdotool(xvfb.display, ...run.release);
    await page.waitFor(`window.__pttEvents.length === 2`);
    await delay(200);
    expect(await page.evaluate(`window.__pttEvents`)).toEqual(["ptt-press", "ptt-release"]);
  });

  test("an unparsable combination is refused and the listener stops on request", async () => {
    const page = host.page;
    expect(await page.evaluate(`window.__VERIV__.invoke("start_ptt_listener", { key: "CTRL+!" }).catch((error) => "refused: " + error)`)).toBe(
      "refused: Failed to parse key combo: CTRL+!",
    );
    expect(await page.evaluate(`window.__VERIV__.invoke("stop_ptt_listener")`)).toBe("PTT listener stopped");
    await page.evaluate(`window.__pttEvents.length = 0`);
    xdotool(xvfb.display, "mousedown", "8");
    xdotool(xvfb.display, "mouseup", "8");
    await delay(300);
    expect(await page.evaluate(`window.__pttEvents`)).toEqual([]);
  });

  test("show_mute_overlay shows the 56×56 badge at (20, 20) without the focus, then hides it about 1.62 s later", async () => {
    const overlay = await CdpPage.connect(`http://${DEBUG}`, "/overlay.html");
    try {
      await overlay.waitFor(`typeof window.showOverlay === "function"`);
      expect(visibleWindows(xvfb.display).filter(isBadge)).toEqual([]);
      const focused = xdotool(xvfb.display, "getwindowfocus");
      expect(focused).toMatch(/^\d+$/);

      const shownAt = Date.now();
      expect(await host.page.evaluate(`window.__VERIV__.invoke("show_mute_overlay", { muted: true })`)).toBeNull();
      await expect.poll(() => visibleWindows(xvfb.display).filter(isBadge).length).toBe(1);
      expect(await overlay.evaluate(`document.querySelector(".mic-status").className`)).toBe("mic-status muted");
      expect(await overlay.evaluate(`document.querySelector(".visible .mic-status svg") !== null`)).toBe(true);
      expect(xdotool(xvfb.display, "getwindowfocus")).toBe(focused);

      await expect.poll(() => visibleWindows(xvfb.display).filter(isBadge).length, { timeout: 5000, interval: 50 }).toBe(0);
      const hiddenAfter = Date.now() - shownAt;
      expect(hiddenAfter).toBeGreaterThanOrEqual(1620);
      expect(hiddenAfter).toBeLessThan(4000);
      expect(await overlay.evaluate(`document.querySelector(".overlay-container").classList.contains("visible")`)).toBe(false);
      expect(xdotool(xvfb.display, "getwindowfocus")).toBe(focused);
    } finally {
      overlay.close();
    }
  });

  test("a second request 1 s after the first keeps the badge up until 1.5 s after the second", async () => {
    const overlay = await CdpPage.connect(`http://${DEBUG}`, "/overlay.html");
    try {
      expect(await host.page.evaluate(`window.__VERIV__.invoke("show_mute_overlay", { muted: true })`)).toBeNull();
      await delay(1000);
      const secondAt = Date.now();
      expect(await host.page.evaluate(`window.__VERIV__.invoke("show_mute_overlay", { muted: false })`)).toBeNull();
      expect(await overlay.evaluate(`document.querySelector(".mic-status").className`)).toBe("mic-status unmuted");
      await delay(900); // past the first request's 1.5 s
      expect(visibleWindows(xvfb.display).filter(isBadge).length).toBe(1);
      await expect.poll(() => visibleWindows(xvfb.display).filter(isBadge).length, { timeout: 5000, interval: 50 }).toBe(0);
      expect(Date.now() - secondAt).toBeGreaterThanOrEqual(1620);
    } finally {
      overlay.close();
    }
  });
});
