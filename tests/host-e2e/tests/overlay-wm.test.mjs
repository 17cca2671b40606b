// The real program under a window manager (openbox): the mute badge over a focused fullscreen window, and a
// second launch bringing back a minimised main window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { Display, Host, Profile, skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { mutedRed, near, rgb } from "../lib/pixels.mjs";

const run = promisify(execFile);

// An address of its own, apart from the other suites' remote debugging ports.
const DEBUG = "127.0.7.10:9350";

const BADGE = { x: 20, y: 20, size: 56 };
const GAME_COLOUR = "2060c0";
const game = rgb(GAME_COLOUR);
const isBadge = (box) =>
  box.x === BADGE.x && box.y === BADGE.y && box.width === BADGE.size && box.height === BADGE.size;

/** The badge's box of the screen as the display shows it (a root-window screenshot): pixel(x, y) → [r, g, b]. */
const badgeArea = (display) => display.screenshot({ x: BADGE.x, y: BADGE.y, width: BADGE.size, height: BADGE.size });

const corners = [
  [0, 0],
  [BADGE.size - 1, 0],
  [0, BADGE.size - 1],
  [BADGE.size - 1, BADGE.size - 1],
];

/** A fullscreen window of the game's colour that records the button presses it gets. */
const openFullscreenGame = (display, options) => display.openFullscreenGame(GAME_COLOUR, options);

describe("the real program under a window manager", { skip: skipWithoutProgram }, () => {
  let display;
  let profile;
  let host;

  before(async () => {
    display = await Display.start({ tray: false, windowManager: true });
    profile = await Profile.create();
    host = await Host.launch(display, profile, { debugAddress: DEBUG });
    const overlay = await host.connect("/overlay.html");
    await host.waitUntil(`typeof window.showOverlay === "function"`, { client: overlay });
  });

  // Shown once before a game starts, as in a session: the badge's window then keeps its old stacking place.
  async function flashOnce() {
    assert.deepEqual(await host.invoke("show_mute_overlay", { muted: false }), { ok: true, value: null });
    await waitFor("the badge", async () => (await display.visibleWindows()).some(isBadge));
    await waitFor("the badge to hide", async () => !(await display.visibleWindows()).some(isBadge));
  }

  // Each try asks again, so the badge is up (1.5 s after the newest request) whatever the screenshot costs.
  const badgeOnScreen = () =>
    waitFor(
      "the badge's colours in the screenshot",
      async () => {
        assert.deepEqual(await host.invoke("show_mute_overlay", { muted: true }), { ok: true, value: null });
        const area = await badgeArea(display);
        return area.pixels.filter((pixel) => near(pixel, mutedRed)).length >= 20 ? area : null;
      },
      { timeout: 15000, interval: 50 },
    );

  after(async () => {
    await host?.stop();
    await display?.stop();
    await profile?.remove();
  });

  test("the badge shows above a focused fullscreen window, takes no focus, is round and lets clicks through", async () => {
    await flashOnce();
    const fullscreen = await openFullscreenGame(display);
    try {
      await display.xdotool("windowactivate", "--sync", fullscreen.id);
      await waitFor("the fullscreen window's focus", async () => (await display.focusedWindow()) === fullscreen.id);
      // The fullscreen window covers the whole screen, the main window too.
      await waitFor("the fullscreen window on screen", async () =>
        (await badgeArea(display)).pixels.every((pixel) => near(pixel, game, 0)),
      );

      const shown = await badgeOnScreen();
      for (const [x, y] of corners) {
        assert.deepEqual(shown.pixel(x, y), game, `the corner (${x}, ${y}) outside the circle shows the window below`);
      }
      assert.ok(!near(shown.pixel(BADGE.size / 2, 6), game, 60), "the circle itself is drawn");
      assert.equal(await display.focusedWindow(), fullscreen.id);

      // Not managed: no window manager frame, no taskbar entry.
      const badge = (await display.visibleWindows()).find(isBadge);
      assert.ok(badge, "the badge's window is mapped");
      const { stdout: managed } = await run("xprop", ["-root", "_NET_CLIENT_LIST"], { env: display.env });
      const clients = (managed.match(/0x[0-9a-f]+/g) ?? []).map((hex) => String(Number(hex)));
      assert.ok(clients.includes(fullscreen.id), `the window manager's client list: ${managed}`);
      assert.ok(!clients.includes(badge.id), `the window manager's client list: ${managed}`);

      // A click at the badge's centre, made while the badge is up, reaches the fullscreen window below.
      const centre = BADGE.x + BADGE.size / 2;
      await waitFor(
        "a click through the badge",
        async () => {
          await host.invoke("show_mute_overlay", { muted: true });
          const before = fullscreen.presses().length;
          const upBefore = (await display.visibleWindows()).some(isBadge);
          await display.xdotool("mousemove", "--sync", String(centre), String(centre), "click", "1");
          const upAfter = (await display.visibleWindows()).some(isBadge);
          await waitFor("the press", () => fullscreen.presses().length > before, { timeout: 5000 });
          return upBefore && upAfter;
        },
        { timeout: 15000 },
      );
      assert.equal(fullscreen.presses().at(-1), `press 1 ${centre} ${centre}`);
      assert.equal(await display.focusedWindow(), fullscreen.id);
    } finally {
      fullscreen.child.kill();
    }
  });

  test("a badge that is up is raised again above a game's own unmanaged fullscreen window mapped over it", async () => {
    // Requests every 300 ms keep the badge up (never hidden and shown again) while the game's window appears.
    const keepUp = setInterval(() => host.invoke("show_mute_overlay", { muted: true }).catch(() => {}), 300);
    let fullscreen;
    try {
      await waitFor("the badge", async () => (await display.visibleWindows()).some(isBadge));
      fullscreen = await openFullscreenGame(display, ["--unmanaged"]);
      await display.focus(fullscreen.id);
      const shown = await badgeOnScreen();
      assert.deepEqual(shown.pixel(0, 0), game);
      assert.equal(await display.focusedWindow(), fullscreen.id);
    } finally {
      clearInterval(keepUp);
      fullscreen?.child.kill();
    }
  });

  test("a second launch restores and focuses a minimised main window", async () => {
    const main = await host.mainWindow();
    await display.xdotool("windowactivate", "--sync", main);
    await display.xdotool("windowminimize", "--sync", main);
    await waitFor("the window to minimise", async () => !(await host.isMainVisible()));
    assert.notEqual(await display.focusedWindow(), main);

    const second = await Host.launch(display, profile, { debugging: false });
    assert.deepEqual(await second.waitForExit(10000), { code: 0, signal: null });
    await waitFor("the window to come back with the focus", async () =>
      (await host.isMainVisible()) && (await display.focusedWindow()) === main,
    );
    const { stdout: state } = await run("xprop", ["-id", main, "_NET_WM_STATE"], { env: display.env });
    assert.doesNotMatch(state, /_NET_WM_STATE_HIDDEN/);
    assert.equal(host.child.exitCode, null);
  });
});
