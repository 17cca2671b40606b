// The club-name pulse of the real program runs while its window has the focus and holds still while another
// window (a plain X window standing in for a game) has it, then goes on from where it stopped.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Display, Host, Profile, skipWithoutProgram, sleep } from "../lib/host.mjs";
import { startClubServer } from "../lib/servers.mjs";

// Addresses of its own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.2.80";
const DEBUG = "127.0.2.81:9338";
const CLUB_NAME = "Клуб Фокус";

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
