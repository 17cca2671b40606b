// One program's pass through the states: a fresh club and profile, signed in, a room with a partner in
// Chromium, the states measured one after the other.
import { launchVoiceBrowser, signedIn, startMediaServer, startVoiceClubServer } from "../../client/e2e/voiceServers";
import { Display, Host, Profile } from "../../tests/host-e2e/lib/host.mjs";
import { startSoundServer } from "../../tests/host-e2e/lib/soundServer.mjs";
import { click } from "../lib/page";
import { chooseMode, inSettings, rejoin, showMutedBadge, writePosts } from "./actions";
import { measure } from "./measure";
import { KEEP_PEER_CONNECTIONS, SWITCHES, captureDelays } from "./probes";
import { realDeviceFlags, type Program } from "./programs";
import type { Row } from "./rows";
import { CLUB, CLUB_NAME, DEBUG, POSTS, SLOW, wanted } from "./settings";

/** What the whole run shares: the sound path, the display with the game's window, the partner's browser. */
export interface Bench {
  display: Display;
  game: string;
  sound: Awaited<ReturnType<typeof startSoundServer<false>>> | null;
  speech: string;
  fan: string;
  browser: Awaited<ReturnType<typeof launchVoiceBrowser>>;
  site: { url: string };
}

/**
 * One pass of a program through the states, each measured once with each focus: a fresh club (so that the
 * program's machine finds no guest of a pass before) and a fresh profile; the `pass` numbers the players.
 */
export async function programPass(bench: Bench, program: Program, pass: number): Promise<Row[]> {
  const { display, game, sound, speech, fan, browser, site } = bench;
  const media = await startMediaServer(CLUB);
  const club = await startVoiceClubServer(CLUB, CLUB_NAME);
  const profile = await Profile.create();
  const player = `Игрок ${pass}`;
  let host: Host | undefined;
  let partner: Awaited<ReturnType<typeof signedIn>> | undefined;
  const rows: Row[] = [];
  try {
    await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
    host = await Host.launch(display, profile, {
      debugAddress: DEBUG,
      executable: program.executable,
      root: program.root,
      env: sound
        ? { PULSE_SERVER: sound.env.PULSE_SERVER, QTWEBENGINE_CHROMIUM_FLAGS: realDeviceFlags().join(" ") }
        : {},
    });
    const overlay = await host.connect("/overlay.html");
    await overlay.Performance.enable();
    const windows = { main: await host.mainWindow(), game, overlay };
    let switches: string[] = [];
    /**
     * Measures a state; `speaking`: the player's microphone hears the speech file meanwhile, `fan`: the
     * fan's noise; else the silence of the null source.
     */
    const state = async (name: string, { speaking = false, fan: noisy = false } = {}) => {
      if (!wanted(name)) return;
      sound?.speak(speaking ? speech : noisy ? fan : null);
      rows.push(await measure(name, display, host!, windows, sound?.pid ?? null));
      if (sound) {
        const streams = { playback: sound.streams(), capture: sound.captures() };
        console.error(`  ${name}, streams of the sound server:`, JSON.stringify(streams));
      }
      sound?.speak(null);
    };
    /** A switch of the sound tab, when this build has it. */
    const flip = async (label: string) => {
      if (!switches.includes(label)) return false;
      await inSettings(host!, click(`.toggle[aria-label='${label}']`));
      return true;
    };

    await host.waitUntil(`document.querySelector("input[placeholder='Никнейм']") !== null`, SLOW);
    await state("login screen");

    await host.signInByNickname(player);
    await host.evaluate(KEEP_PEER_CONNECTIONS);
    await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
    await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
    await host.waitUntil(`document.querySelector(".settings-section .toggle") !== null`);
    switches = await host.evaluate(SWITCHES);
    await host.evaluate(click(".modal-overlay"));
    await host.waitUntil(`document.querySelector(".modal") === null`);
    await state("main screen, signed in");

    // The own room with a second player, both microphones muted.
    await host.evaluate(click(".room-connect-btn"));
    await host.waitUntil(`document.querySelector(".participant-name")?.textContent === "${player} (ты)"`, SLOW);
    await host.evaluate(click(".voice-btn.mute"));
    partner = await signedIn(browser, site.url, CLUB, `Напарник ${pass}`);
    const playerInList = partner.locator(".members-section .member-item", { hasText: player });
    await playerInList.locator(".member-join-btn").click();
    await partner.locator(".participant-name", { hasText: `Напарник ${pass} (ты)` }).waitFor();
    await partner.locator(".voice-btn.mute").click();
    await host.waitUntil(
      `document.querySelectorAll(".participant").length === 2 &&
        [...document.querySelectorAll(".participant-status")].every((s) => s.textContent === "Микрофон выкл.")`,
      SLOW,
    );
    await state("voice room, two players, both muted");

    // The overlay badge kept up: a new request before each hide, as a player toggling the microphone would.
    await host.evaluate(
      `window.__keepBadge = setInterval(() => window.__VERIV__.invoke("show_mute_overlay", { muted: true }), 1000)`,
    );
    await state("voice room, mute badge shown");
    await host.evaluate("clearInterval(window.__keepBadge)");

    // The in-game overlay, while the plain window (the game) has the focus: the muted badge that stays, drawn
    // once; then with the partner speaking, his name below it for as long as he speaks.
    if (
      wanted("voice room, in-game overlay: muted badge stays") ||
      wanted("voice room, in-game overlay: badge and a speaker's name")
    ) {
      await showMutedBadge(host, true);
      await state("voice room, in-game overlay: muted badge stays");
      await partner.locator(".voice-btn.mute").click();
      await host.waitUntil(
        `[...document.querySelectorAll(".participant-status")].some((s) => s.textContent === "Говорит")`,
        SLOW,
      );
      await state("voice room, in-game overlay: badge and a speaker's name");
      await partner.locator(".voice-btn.mute").click();
      await showMutedBadge(host, false);
      await host.waitUntil(
        `[...document.querySelectorAll(".participant-status")].every((s) => s.textContent === "Микрофон выкл.")`,
        SLOW,
      );
    }

    await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
    await host.waitUntil(`document.querySelector(".modal") !== null`);
    await state("voice room, settings dialog open");
    await host.evaluate(click(".modal-overlay"));
    await host.waitUntil(`document.querySelector(".modal") === null`);

    // Push-to-talk with nobody pressing: unlike a muted open microphone, its capture stays ready for a press.
    await chooseMode(host, "ptt");
    await state("voice room, push-to-talk, nobody presses");
    if (wanted("voice room, push-to-talk, nobody presses") && sound) {
      // What a press would wait for if push-to-talk opened its capture only then (the fan's noise: a first
      // sound whenever the capture starts).
      sound.speak(fan);
      console.error(`  a new capture of the microphone, until its first sound: ${await captureDelays(host)} ms`);
      sound.speak(null);
    }
    // Back to an open microphone, which opens on the switch.
    await chooseMode(host, "voice");

    // One microphone open with the defaults, quiet and talking; then with voice activation; then, each after
    // a new join, without echo cancellation (a headset), with suppression off, and with RNNoise on top of
    // the engine's suppressor. A build without one of these settings leaves its states out.
    await host.evaluate(`document.querySelector(".participant-status").textContent === "Микрофон выкл." &&
      document.querySelector(".voice-btn.mute").click()`);
    await host.waitUntil(`document.querySelector(".participant-status")?.textContent !== "Микрофон выкл."`, SLOW);
    await state("voice room, microphone open, defaults");
    await state("voice room, microphone open, defaults, speaking", { speaking: true });
    // A real microphone is never digitally silent: the fan's noise, what the encoder's DTX must rest on.
    await state("voice room, microphone open, defaults, fan noise", { fan: true });
    if (await flip("Порог активации")) {
      await state("voice room, microphone open, voice activation");
      await state("voice room, microphone open, voice activation, fan noise", { fan: true });
      await state("voice room, microphone open, voice activation, speaking", { speaking: true });
      await flip("Порог активации");
    }
    // A player in a headset: no echo cancellation.
    const noEcho = "voice room, microphone open, no echo cancellation";
    if ((wanted(noEcho) || wanted(`${noEcho}, speaking`)) && (await flip("Эхоподавление"))) {
      await rejoin(host);
      await state(noEcho);
      await state(`${noEcho}, speaking`, { speaking: true });
      await flip("Эхоподавление");
    }
    if (wanted("voice room, microphone open, suppression off, speaking")) {
      await flip("Подавление шума");
      await rejoin(host);
      await state("voice room, microphone open, suppression off, speaking", { speaking: true });
      await flip("Подавление шума");
    }
    // One after the other: the strong switch is enabled once suppression is on again.
    if (wanted("voice room, microphone open, RNNoise, speaking") && (await flip("Усиленное подавление шума"))) {
      await rejoin(host);
      await state("voice room, microphone open, RNNoise, speaking", { speaking: true });
      await flip("Усиленное подавление шума");
    }

    if (wanted(`main screen, board with ${POSTS} posts`)) {
      await partner.context().close();
      partner = undefined;
      await host.evaluate(click(".voice-btn.disconnect"));
      await host.waitUntil(`document.querySelector(".participant") === null`, SLOW);
      await writePosts(POSTS);
      await host.waitUntil(`document.querySelectorAll(".lfg-card").length === ${POSTS}`, SLOW);
      await state(`main screen, board with ${POSTS} posts`);
    }
    return rows;
  } finally {
    await partner?.context().close();
    await host?.stop();
    await profile.remove();
    await club.stop();
    await media.stop();
  }
}
