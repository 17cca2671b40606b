// The in-game overlay in the real program, under a window manager (openbox), over a fullscreen window that
// stands in for a game: Аня, muted, with the sound tab's "Показывать значок, пока микрофон выключен" on, keeps
// the muted badge up and sees Боря's name while he speaks. Боря is a second copy of the program on a display
// of its own (so that his overlay is not drawn over hers), whose microphone plays a steady tone.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Display, Host, Profile, skipWithoutProgram, sleep, waitFor } from "../lib/host.mjs";
import { startClubServer, startMediaServer } from "../lib/servers.mjs";
import { mutedRed, near, rgb } from "../lib/pixels.mjs";
import { joinAnnasRoom, signInBoth } from "../lib/twoCopies.mjs";
import { wavBytes } from "../lib/wav.mjs";

// Addresses of their own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.7.40";
const DEBUG = { anna: "127.0.7.41:9351", boris: "127.0.7.42:9352" };
const CLUB_NAME = "Клуб Оверлей";
const SLOW = { timeout: 30000 };

const GAME = "2060c0";
const OTHER_GAME = "20a040";
const whiteish = (pixel) => pixel.every((value) => value > 200);

// The overlay's window at (20, 20): the badge in its top-left 56 × 56 square, the names' rows below it.
const WINDOW = { x: 20, y: 20 };
const BADGE_CENTRE = [28, 28];
const ROW = { top: 56, height: 24, left: 4 };
const SCREEN_BOX = { x: 0, y: 0, width: 320, height: 200 };

/** A 440 Hz tone at half scale: a microphone that speaks without a pause. */
const tone = (t) => 0.5 * Math.sin(2 * Math.PI * 440 * t);

const speakerNames = `[...document.querySelectorAll(".overlay-speaker")].map((row) => row.textContent)`;
const badgeVisible = `document.querySelector(".overlay-container").classList.contains("visible")`;

describe("the in-game overlay in the real program", { skip: skipWithoutProgram }, () => {
  const started = { profiles: [], displays: [], hosts: [] };
  let anna;
  let boris;
  let annaDisplay;
  let annaOverlay;

  /** Аня's overlay window, when it is mapped: {id, x, y, width, height}. */
  const overlayWindow = async () => {
    const found = await annaDisplay.xdotool("search", "--onlyvisible", "--pid", String(anna.child.pid)).catch(() => "");
    const ids = found.trim().split("\n").filter(Boolean);
    const boxes = (await annaDisplay.visibleWindows()).filter((box) => ids.includes(box.id));
    return boxes.find((box) => box.x === WINDOW.x && box.y === WINDOW.y) ?? null;
  };
  const screen = () => annaDisplay.screenshot(SCREEN_BOX);
  const at = (shot, x, y) => shot.pixel(WINDOW.x + x, WINDOW.y + y);
  const redPixelsOfBadge = (shot) => {
    let count = 0;
    for (let y = 0; y < 56; y += 1) for (let x = 0; x < 56; x += 1) if (near(at(shot, x, y), mutedRed)) count += 1;
    return count;
  };
  const whitePixelsOfRow = (shot, width) => {
    let count = 0;
    for (let y = ROW.top; y < ROW.top + ROW.height; y += 1) {
      for (let x = ROW.left; x < ROW.left + width; x += 1) if (whiteish(at(shot, x, y))) count += 1;
    }
    return count;
  };
  const rowWidth = () =>
    anna.evaluate(`Math.ceil(document.querySelector(".overlay-speaker").getBoundingClientRect().width)`, annaOverlay);

  async function launch(display, name, flags = []) {
    const profile = await Profile.create();
    started.profiles.push(profile);
    await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
    const host = await Host.launch(display, profile, { debugAddress: DEBUG[name], chromiumFlags: flags });
    started.hosts.push(host);
    return { host, profile };
  }

  const click = (host, selector) => host.evaluate(`document.querySelector(${JSON.stringify(selector)}).click()`);

  before(async () => {
    started.media = await startMediaServer(CLUB);
    started.club = await startClubServer(CLUB, { clubName: CLUB_NAME, mediaUrl: `ws://${CLUB}:7880` });
    annaDisplay = await Display.start({ tray: false, windowManager: true });
    const borisDisplay = await Display.start({ tray: false });
    started.displays.push(annaDisplay, borisDisplay);
    ({ host: anna } = await launch(annaDisplay, "anna"));
    const microphone = join(started.profiles[0].dir, "tone.wav");
    await writeFile(microphone, wavBytes(1, tone));
    ({ host: boris } = await launch(borisDisplay, "boris", [`--use-file-for-fake-audio-capture=${microphone}`]));

    await signInBoth(anna, boris, SLOW);

    // Аня asks for the badge in the sound tab; Боря turns noise suppression off, which would take his tone for noise.
    const dialog = async (host, toggle) => {
      await click(host, ".header-btn[data-tooltip='Настройки']");
      await host.waitUntil(`document.querySelector(${JSON.stringify(toggle)}) !== null`);
      await click(host, toggle);
      await click(host, ".modal-overlay");
      await host.waitUntil(`document.querySelector(".modal") === null`);
    };
    await dialog(anna, ".toggle[aria-label='Показывать значок, пока микрофон выключен']");
    await dialog(boris, ".toggle[aria-label='Подавление шума']");

    await joinAnnasRoom(anna, boris, SLOW);
    annaOverlay = await anna.connect("/overlay.html");
    await click(anna, ".voice-btn.mute");
    await anna.waitUntil(`document.querySelector(".voice-btn.mute").classList.contains("active")`);
    // Her own flash is over before the game takes the focus.
    await sleep(2000);
  });

  after(async () => {
    for (const host of started.hosts) await host.stop();
    for (const display of started.displays) await display.stop();
    for (const profile of started.profiles) await profile.remove();
    await started.club?.stop();
    await started.media?.stop();
  });

  test("over a focused fullscreen game: the muted badge stays and Боря's name shows while he speaks", async () => {
    const game = await annaDisplay.openFullscreenGame(GAME);
    await annaDisplay.xdotool("windowactivate", "--sync", game.id);
    await waitFor("the game's focus", async () => (await annaDisplay.focusedWindow()) === game.id);

    await anna.waitUntil(`${badgeVisible} && JSON.stringify(${speakerNames}) === '["Боря"]'`, {
      ...SLOW,
      client: annaOverlay,
    });
    assert.equal(await anna.evaluate(`document.querySelector(".mic-status").className`, annaOverlay), "mic-status muted");
    const width = await rowWidth();
    const box = await waitFor("the overlay's window, grown to the row", async () => {
      const found = await overlayWindow();
      return found?.height === ROW.top + ROW.height ? found : null;
    });
    assert.equal(box.width, Math.max(56, ROW.left + width));

    // Well past a flash's 1.62 s the badge is still on the screen, above the game, and the name with it.
    await sleep(2500);
    const shot = await screen();
    assert.ok(redPixelsOfBadge(shot) >= 20, "the muted badge on the screen");
    assert.ok(whitePixelsOfRow(shot, width) >= 20, "the name's letters on the screen");
    // The window is cut to the circle and the row: the game shows in the corners and beside the row.
    for (const [x, y] of [
      [0, 0],
      [55, 0],
      [0, ROW.top - 1],
      [0, ROW.top + ROW.height - 1],
      [box.width - 1, ROW.top + ROW.height - 1],
    ]) {
      assert.deepEqual(at(shot, x, y), rgb(GAME), `the game at (${x}, ${y}) of the overlay's window`);
    }
    assert.deepEqual(at(shot, box.width + 2, ROW.top + 12), rgb(GAME), "the game beside the row");
    assert.equal(await annaDisplay.focusedWindow(), game.id);

    // A click on the name reaches the game.
    const [clickX, clickY] = [WINDOW.x + ROW.left + 12, WINDOW.y + ROW.top + 12];
    const presses = game.presses().length;
    await annaDisplay.xdotool("mousemove", "--sync", String(clickX), String(clickY), "click", "1");
    await waitFor("the click in the game", () => game.presses().length > presses, { timeout: 5000 });
    assert.equal(game.presses().at(-1), `press 1 ${clickX} ${clickY}`);
    assert.equal(await annaDisplay.focusedWindow(), game.id);
  });

  for (const [kind, options] of [
    ["a window manager's fullscreen window", []],
    ["a game's own unmanaged fullscreen window", ["--unmanaged"]],
  ]) {
    test(`${kind} opened over it: the overlay comes back above it by itself`, async () => {
      const other = await annaDisplay.openFullscreenGame(OTHER_GAME, options);
      try {
        await annaDisplay.focus(other.id);
        const shot = await waitFor(
          "the badge above the other window",
          async () => {
            const taken = await screen();
            return near(at(taken, 0, 0), rgb(OTHER_GAME), 0) && redPixelsOfBadge(taken) >= 20 ? taken : null;
          },
          { timeout: 10000, interval: 200 },
        );
        assert.ok(whitePixelsOfRow(shot, await rowWidth()) >= 20, "the name above the other window");
      } finally {
        other.child.kill();
      }
    });
  }

  test("unmuting flashes the open badge; afterwards only the name stays, and the badge's square shows the game", async () => {
    await click(anna, ".voice-btn.mute");
    await anna.waitUntil(`document.querySelector(".mic-status").className === "mic-status unmuted"`, {
      client: annaOverlay,
    });
    await anna.waitUntil(`!${badgeVisible}`, { timeout: 5000, client: annaOverlay });
    await waitFor("the badge's circle cut away", async () => {
      const shot = await screen();
      return near(at(shot, ...BADGE_CENTRE), rgb(GAME), 0) && whitePixelsOfRow(shot, await rowWidth()) >= 20;
    });
    // Her own microphone is open now; its test tone beeps too briefly to count as speech.
    assert.ok((await anna.evaluate(speakerNames, annaOverlay)).includes("Боря"));
    assert.ok(await overlayWindow(), "the overlay's window stays for the name");
  });

  test("back in the program's window the overlay goes away", async () => {
    await annaDisplay.xdotool("windowactivate", "--sync", await anna.mainWindow());
    await waitFor("the overlay's window to hide", async () => (await overlayWindow()) === null);
    assert.deepEqual(await anna.evaluate(speakerNames, annaOverlay), []);
  });
});
