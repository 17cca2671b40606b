// The club-name pulse of the real program runs while its window has the focus and holds still while another
// window (a plain X window standing in for a game) has it, then goes on from where it stopped. Under a window
// manager it holds still while the window is minimised or hidden in the tray, too.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import { dirname } from "node:path";
import { Display, Host, Profile, skipWithoutProgram, sleep, waitFor } from "../lib/host.mjs";
import { startClubServer } from "../lib/servers.mjs";

// Addresses of its own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.2.80";
const DEBUG = "127.0.2.81:9338";
const CLUB_NAME = "Клуб Фокус";
const HIDDEN_CLUB = "127.0.11.20";
const HIDDEN_DEBUG = { minimised: "127.0.11.21:9381", tray: "127.0.11.21:9382" };

/**
 * The pulse's play state and current time in ms, read from the engine's animation list once a pause or play
 * has taken effect (the engine applies one at its next animation frame).
 */
const pulse = `(async () => {
  const animation = document.getAnimations().find((a) => a.animationName === "club-name-pulse");
  if (!animation) return null;
  await animation.ready;
  return { playState: animation.playState, time: animation.currentTime };
})()`;

/**
 * The pulse's play state as it is now. A hidden document draws no frames, so a pause asked for as the window
 * went away takes effect only when it is shown again; the play state already tells it was asked for.
 */
const pulseState = `document.getAnimations().find((a) => a.animationName === "club-name-pulse")?.playState ?? null`;

describe("endless animations follow the window's focus in the real program", { skip: skipWithoutProgram }, () => {
  let club;
  let display;
  let profile;
  let host;
  let gameWindow;

  before(async () => {
    club = await startClubServer(CLUB, { clubName: CLUB_NAME });
    display = await Display.start({ tray: false });
    profile = await Profile.create();
    await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
    gameWindow = await display.openPlainWindow();
    host = await Host.launch(display, profile, { debugAddress: DEBUG });
    await host.signInByNickname("Фокус");
    await host.waitUntil(`document.querySelector(".logo-club-name")?.textContent === ${JSON.stringify(CLUB_NAME)}`);
  });

  after(async () => {
    await host?.stop();
    await display?.stop();
    await profile?.remove();
    await club?.stop();
  });

  /** Gives `window` the input focus and waits until the page agrees whether it has it. */
  async function focus(window, pageHasFocus) {
    await display.focus(window);
    await host.waitUntil(`document.hasFocus() === ${pageHasFocus}`);
  }

  test("the pulse runs while the window has the focus", async () => {
    await focus(await host.mainWindow(), true);
    const first = await host.evaluate(pulse);
    assert.equal(first?.playState, "running");
    await sleep(300);
    assert.ok((await host.evaluate(pulse)).time > first.time, "the pulse's time goes on");
  });

  test("it holds still while another window has the focus", async () => {
    await focus(gameWindow, false);
    const held = await host.evaluate(pulse);
    assert.equal(held?.playState, "paused");
    await sleep(500);
    assert.deepEqual(await host.evaluate(pulse), held);
  });

  test("it goes on from where it stopped when the window has the focus again", async () => {
    const held = await host.evaluate(pulse);
    await focus(await host.mainWindow(), true);
    const resumed = await host.evaluate(pulse);
    assert.equal(resumed?.playState, "running");
    assert.ok(resumed.time >= held.time && resumed.time < held.time + 1000, `${held.time} → ${resumed.time}`);
  });
});

describe("endless animations hold still while the window is minimised or in the tray", { skip: skipWithoutProgram }, () => {
  let club;
  let display;
  const launched = [];

  before(async () => {
    club = await startClubServer(HIDDEN_CLUB, { clubName: CLUB_NAME });
    display = await Display.start({ windowManager: true });
  });

  after(async () => {
    for (const { host, profile } of launched) {
      await host.stop();
      await profile.remove();
    }
    await display?.stop();
    await club?.stop();
  });

  /**
   * A program of its own, signed in, its window in front with the pulse running. Each case starts one: a window
   * brought back from the tray or from minimised does not always get the page's focus again.
   */
  async function launchInFront(debugAddress) {
    const profile = await Profile.create();
    await profile.writeProvisioning({ serverUrl: `http://${HIDDEN_CLUB}:3003`, vedeName: CLUB_NAME });
    // Close-to-tray on: closing the window hides it.
    await mkdir(dirname(profile.settingsFile), { recursive: true });
    await writeFile(profile.settingsFile, "true");
    const host = await Host.launch(display, profile, { debugAddress });
    launched.push({ host, profile });
    // The club remembers this machine after the first case's sign-in.
    const screen = await waitFor("the login or the main screen", () =>
      host.evaluate(`document.querySelector("input[placeholder='Никнейм']") ? "login" : document.querySelector(".logo-club-name")?.textContent`),
    );
    if (screen === "login") await host.signInByNickname("Трей");
    await host.waitUntil(`document.querySelector(".logo-club-name")?.textContent === ${JSON.stringify(CLUB_NAME)}`);
    await host.waitUntil(`document.hasFocus() && document.visibilityState === "visible"`);
    assert.equal((await host.evaluate(pulse))?.playState, "running");
    return host;
  }

  async function assertHeld(host) {
    assert.equal(await host.evaluate(pulseState), "paused");
    await sleep(500);
    assert.equal(await host.evaluate(pulseState), "paused");
  }

  test("minimised, the pulse holds still", async () => {
    const host = await launchInFront(HIDDEN_DEBUG.minimised);
    await display.xdotool("windowminimize", "--sync", await host.mainWindow());
    await host.waitUntil(`document.visibilityState === "hidden"`);
    assert.equal(await host.isMainVisible(), false);
    await assertHeld(host);
    await host.stop();
  });

  test("hidden in the tray, the pulse holds still", async () => {
    const host = await launchInFront(HIDDEN_DEBUG.tray);
    await host.closeMain();
    await host.waitUntil(`document.visibilityState === "hidden"`);
    assert.equal(await host.isMainVisible(), false);
    await assertHeld(host);
    await host.stop();
  });
});
