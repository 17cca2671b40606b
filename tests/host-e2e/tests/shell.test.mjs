// The application shell of the real program: close rule, tray, single instance, exit statuses.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile, mkdir } from "node:fs/promises";
import { dirname } from "node:path";
import { Display, Host, Profile, sleep, waitFor } from "../lib/host.mjs";

async function withSetting(profile, value) {
  await mkdir(dirname(profile.settingsFile), { recursive: true });
  await writeFile(profile.settingsFile, value);
}

// The window of the tray icon: the program's window that sits inside the tray host.
async function trayIcon(display, host) {
  const trayers = (await display.xdotool("search", "--class", "trayer")).trim().split("\n");
  return waitFor("the tray icon", async () => {
    const ids = (await display.xdotool("search", "--pid", String(host.child.pid))).trim().split("\n").filter(Boolean);
    for (const id of ids) {
      const geometry = await display.xdotool("getwindowgeometry", id);
      const [, x, y] = geometry.match(/Position: (-?\d+),(-?\d+)/) ?? [];
      const [, w] = geometry.match(/Geometry: (\d+)x/) ?? [];
      // trayer spans the top right corner; the icon is the small window inside it.
      if (Number(y) < 24 && Number(x) >= 1160 && Number(w) <= 24 && trayers.length > 0) return id;
    }
    return null;
  });
}

async function waitUntilReady(host) {
  await host.main();
  await waitFor("the bridge", () => host.evaluate("typeof window.__VERIV__ === 'object'"));
}

// The program's mapped main windows (--all: xdotool matches either condition by default). None while the
// window waits in the tray: a window never shown has no X window, so host.mainWindow() would wait for it.
async function mappedMainWindows(display, host) {
  const found = await display
    .xdotool("search", "--all", "--onlyvisible", "--pid", String(host.child.pid), "--name", "^Velmora")
    .catch(() => "");
  return found.split("\n").filter(Boolean);
}

const hiddenStartLine = "[Tray] Started from the login entry: the window waits in the tray";

describe("with a notification area", () => {
  let display;
  before(async () => {
    display = await Display.start();
  });
  after(async () => {
    await display?.stop();
  });

  test("first start: closing hides the window, a left click on the icon shows it, Выход ends with 0", async () => {
    const profile = await Profile.create();
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      assert.equal(await host.isMainVisible(), true);
      await host.closeMain();
      await waitFor("the window to hide", async () => !(await host.isMainVisible()));
      assert.equal(host.child.exitCode, null, "the program keeps running");

      const icon = await trayIcon(display, host);
      await display.xdotool("mousemove", "--window", icon, "8", "8", "click", "1");
      await waitFor("the window to show", () => host.isMainVisible());
      await display.xdotool("key", "Escape"); // the menu opened by the left click

      // Right click, then the menu's only item.
      await sleep(300);
      await display.xdotool("mousemove", "--window", icon, "8", "8", "click", "3");
      await sleep(500);
      await display.xdotool("mousemove_relative", "30", "12", "click", "1");
      assert.deepEqual(await host.waitForExit(), { code: 0, signal: null });
    } finally {
      await host.stop();
      await profile.remove();
    }
  });

  test("a second launch exits 0 and brings the hidden window back", async () => {
    const profile = await Profile.create();
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      await host.closeMain();
      await waitFor("the window to hide", async () => !(await host.isMainVisible()));

      const second = await Host.launch(display, profile, { args: ["--minimized"], debugging: false });
      assert.deepEqual(await second.waitForExit(10000), { code: 0, signal: null });
      await waitFor("the window to show again", () => host.isMainVisible());
      assert.equal(host.child.exitCode, null);
    } finally {
      await host.stop();
      await profile.remove();
    }
  });

  test("with the setting off, closing the window ends the program with 0", async () => {
    const profile = await Profile.create();
    await withSetting(profile, "false\n  ");
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: false });
      await host.closeMain();
      assert.deepEqual(await host.waitForExit(), { code: 0, signal: null });
    } finally {
      await host.stop();
      await profile.remove();
    }
  });

  test("the setting changed at run time governs the next close", async () => {
    const profile = await Profile.create();
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      await host.invoke("set_minimize_to_tray", { enabled: false });
      await host.closeMain();
      assert.deepEqual(await host.waitForExit(), { code: 0, signal: null });
    } finally {
      await host.stop();
    }
    // And it is kept for the next start.
    const next = await Host.launch(display, profile);
    try {
      await waitUntilReady(next);
      assert.deepEqual(await next.invoke("get_minimize_to_tray"), { ok: true, value: false });
    } finally {
      await next.stop();
      await profile.remove();
    }
  });

  test("ten copies started at once: one serves, nine hand over and exit 0, a later launch still reaches it", async () => {
    const profile = await Profile.create();
    const copies = await Promise.all(
      Array.from({ length: 10 }, () => Host.launch(display, profile, { debugging: false })),
    );
    const handOvers = (copy) => copy.output.split("\n").filter((line) => line === "[Instance] A second launch handed over").length;
    try {
      const hasEnded = (copy) => copy.child.exitCode !== null || copy.child.signalCode !== null;
      await waitFor("nine copies to end", () => copies.filter(hasEnded).length >= 9, { timeout: 30000 });
      await sleep(1000);
      const running = copies.filter((copy) => !hasEnded(copy));
      assert.equal(running.length, 1, copies.map((copy) => copy.output).join("\n---\n"));
      const ended = await Promise.all(copies.filter(hasEnded).map((copy) => copy.exit));
      assert.deepEqual(ended, Array.from({ length: 9 }, () => ({ code: 0, signal: null })));
      const [serving] = running;
      await waitFor("nine hand-overs", () => handOvers(serving) === 9);

      const later = await Host.launch(display, profile, { debugging: false });
      assert.deepEqual(await later.waitForExit(), { code: 0, signal: null });
      await waitFor("the later hand-over", () => handOvers(serving) === 10);
      assert.equal(serving.child.exitCode, null);
    } finally {
      await Promise.all(copies.map((copy) => copy.stop()));
      await profile.remove();
    }
  });

  test("started by the login entry (--minimized): the window waits in the tray, the icon shows it", async () => {
    const profile = await Profile.create();
    const host = await Host.launch(display, profile, { args: ["--minimized"] });
    try {
      await waitUntilReady(host);
      await waitFor("the hidden start's line", () => host.output.includes(hiddenStartLine));
      assert.deepEqual(await mappedMainWindows(display, host), [], "the window is not mapped");
      assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: true });
      assert.deepEqual(await host.invoke("get_tray_available"), { ok: true, value: true });

      const icon = await trayIcon(display, host);
      await display.xdotool("mousemove", "--window", icon, "8", "8", "click", "1");
      await waitFor("the window to show", async () => (await mappedMainWindows(display, host)).length === 1);
      await display.xdotool("key", "Escape"); // the menu opened by the left click
      assert.equal(host.child.exitCode, null);
    } finally {
      await host.stop();
      await profile.remove();
    }
  });

  test("a stale single-instance socket does not stop a start", async () => {
    const profile = await Profile.create();
    const first = await Host.launch(display, profile);
    await waitUntilReady(first);
    first.child.kill("SIGKILL"); // leaves its socket behind
    await first.waitForExit();
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      assert.equal(await host.isMainVisible(), true);
    } finally {
      await host.stop();
      await profile.remove();
    }
  });
});

describe("without a notification area", () => {
  test("the program starts, says so once, and closing the window ends it with 0", async () => {
    const display = await Display.start({ tray: false });
    const profile = await Profile.create();
    const host = await Host.launch(display, profile);
    try {
      await waitUntilReady(host);
      // The settings answer what a close does: it ends the program, whatever the saved flag says.
      assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: false });
      assert.deepEqual(await host.invoke("get_tray_available"), { ok: true, value: false });
      await host.closeMain();
      assert.deepEqual(await host.waitForExit(), { code: 0, signal: null });
      const lines = host.output.split("\n").filter((line) => line.startsWith("[Tray] "));
      assert.deepEqual(lines, ["[Tray] No notification area: running without a tray icon; closing the main window ends the program"]);
    } finally {
      await host.stop();
      await display.stop();
      await profile.remove();
    }
  });

  test("started by the login entry (--minimized), the window is shown as on any start", async () => {
    const display = await Display.start({ tray: false });
    const profile = await Profile.create();
    const host = await Host.launch(display, profile, { args: ["--minimized"] });
    try {
      await waitUntilReady(host);
      assert.equal(await host.isMainVisible(), true);
      assert.equal(host.output.includes(hiddenStartLine), false);
    } finally {
      await host.stop();
      await display.stop();
      await profile.remove();
    }
  });
});

describe("without a display", () => {
  const cases = [
    ["DISPLAY unset", undefined, "no display: DISPLAY is not set, so there is no X display to show the windows on"],
    ["DISPLAY naming no X server", ":4711", 'no display: the X display ":4711" cannot be opened'],
  ];
  for (const [title, name, problem] of cases) {
    test(`${title}: one line on the error stream and status 101`, async () => {
      const profile = await Profile.create();
      // No Wayland either, and no platform chosen: Qt would take xcb and abort.
      const env = { DISPLAY: name, WAYLAND_DISPLAY: undefined, XDG_SESSION_TYPE: undefined, QT_QPA_PLATFORM: undefined };
      const host = await Host.launch({ name }, profile, { env, debugging: false });
      try {
        assert.deepEqual(await host.waitForExit(), { code: 101, signal: null });
        assert.deepEqual(host.output.split("\n").filter(Boolean), [`[Startup] Start-up failed: ${problem}`]);
      } finally {
        await host.stop();
        await profile.remove();
      }
    });
  }
});
