// Idle cost of the real program by state: CPU of its process tree (% of one core) and PSS, with its window
// focused and with another window focused (a plain X window stands in for a game). The development club and
// media servers run on loopback; the harness provisions the program, signs in and drives it through the web
// engine's remote debugging port on loopback.
// The second player of the voice room is the client in Debian's Chromium, not a second copy of the program:
// a copy would share the program's libraries and so halve their part of the measured PSS.
// The program's sound goes through a private PulseAudio daemon (SOUND=fake: the engine's fake devices
// instead, with no sound server), whose CPU is counted beside the program's; Mumble, measured on the same
// daemon in the same run, is the reference.
//   bench/idle/run.sh      (builds; RUNS=n measurements of each state and focus, default 3)
// or, built: cd client && RUNS=3 npx vite-node ../bench/idle/idle.ts
import { rmSync } from "node:fs";
import { startStaticServer } from "../../client/e2e/servers";
import {
  launchVoiceBrowser,
  signedIn,
  speechLike,
  speechLikeWavFile,
  startMediaServer,
  startVoiceClubServer,
  wavFile,
} from "../../client/e2e/voiceServers";
import { Display, Host, Profile, chosenEngines, engines, sleep, testChromiumFlags } from "../../tests/host-e2e/lib/host.mjs";
import { ownPssKiB, pssByProcess, pssKiB, startCpuMeasurement, startThreadMeasurement } from "../lib/process-tree.mjs";
import { soundServerMissing, startSoundServer } from "../lib/soundServer.mjs";
import { median } from "../lib/stats.mjs";
import { measureMumble, type MumbleRow } from "./mumbleStates";

const RUNS = Number(process.env.RUNS ?? 3);
/** THREADS=1 also prints the busiest threads of each measurement (to find what keeps a state busy). */
const THREADS = process.env.THREADS === "1";
/** PROCESSES=1 also prints the PSS of each process of the tree after each measurement (where memory goes). */
const PROCESSES = process.env.PROCESSES === "1";
/** ONLY=a,b measures only the states whose name holds one of the texts; the others are passed through. */
const ONLY = process.env.ONLY?.split(",");
/** ENGINES="6.4 6.8" measures the program on each engine in turn (Qt 6.8 in the Debian 13 root). */
const ENGINES = chosenEngines() as (keyof typeof engines)[];
/** SOUND=fake: the engine's fake capture device and no sound server, for machines without PulseAudio. */
const FAKE_SOUND = process.env.SOUND === "fake";
/** SOUND_RATE=48000: the sound server offers 48 kHz, as PipeWire does (PulseAudio's own default is 44.1 kHz). */
const SOUND_RATE = process.env.SOUND_RATE ? Number(process.env.SOUND_RATE) : undefined;
/** MUMBLE=0 leaves the reference out. */
const MUMBLE = process.env.MUMBLE !== "0";
const SETTLE_MS = 3000;
const MEASURE_MS = 10000;
const POSTS = 20;
// Addresses of its own on loopback, apart from the test suites'.
const CLUB = "127.0.16.20";
const STATIC = "127.0.16.21";
const DEBUG = "127.0.16.22:9340";
const MURMUR = "127.0.16.23";
const CLUB_NAME = "Клуб Тишина";
/** The speech-like microphone of the speaking states: syllables of a gliding voice, 60 s before it repeats. */
const SPEECH_SECONDS = 60;
const SLOW = { timeout: 30000 };

interface Row {
  state: string;
  focused: number[];
  unfocused: number[];
  pss: number[];
  ownPss: number[];
  /** The overlay document's renderer while the window is not focused: CPU % of one core, style and layout passes. */
  overlayCpu: number[];
  overlayPasses: number[];
  /** The sound server's CPU over the same measurements, by focus; empty with fake devices. */
  soundFocused: number[];
  soundUnfocused: number[];
  /** Audio packets the program sent per second while not focused. */
  packets: number[];
}

/** What the web engine counts for a document: its renderer's CPU seconds, and its style and layout passes. */
interface DocumentWork {
  cpu: number;
  passes: number;
}

/** A DevTools client on a document, with the Performance domain on. */
interface MetricsClient {
  Performance: { getMetrics(): Promise<{ metrics: { name: string; value: number }[] }> };
}

async function documentWork(client: MetricsClient): Promise<DocumentWork> {
  const { metrics } = await client.Performance.getMetrics();
  const value = (name: string) => metrics.find((metric) => metric.name === name)?.value ?? 0;
  return { cpu: value("ProcessTime"), passes: value("LayoutCount") + value("RecalcStyleCount") };
}

const click = (selector: string) => `document.querySelector(${JSON.stringify(selector)}).click()`;

/** Runs `action` in the open settings dialog, then closes it (its microphone check ends with it). */
async function inSettings(host: Host, action: string) {
  await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
  await host.waitUntil(`document.querySelector(".modal") !== null`);
  await host.evaluate(action);
  await host.evaluate(click(".modal-overlay"));
  await host.waitUntil(`document.querySelector(".modal") === null`);
}

/** Chooses the microphone mode in the settings dialog ("voice" or "ptt"), as a player would. */
const chooseMode = (host: Host, mode: "voice" | "ptt") =>
  inSettings(
    host,
    `(() => {
      const select = document.querySelector(".mode-select");
      select.value = ${JSON.stringify(mode)};
      select.dispatchEvent(new Event("change", { bubbles: true }));
    })()`,
  );

/** Leaves the room and joins it again: capture settings apply at a new connection. */
async function rejoin(host: Host) {
  await host.evaluate(click(".voice-btn.disconnect"));
  await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
  await host.evaluate(click(".room-connect-btn"));
  await host.waitUntil(`document.querySelectorAll(".participant").length === 2`, SLOW);
}

/** Signs guests in over HTTP and has each write one looking-for-group post. */
async function writePosts(count: number) {
  const post = async (path: string, body: object, token?: string) => {
    const response = await fetch(`http://${CLUB}:3003/api${path}`, {
      method: "POST",
      headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
    return response.json();
  };
  for (let i = 1; i <= count; i++) {
    const { token } = await post("/auth/login", { nickname: `Игрок ${i}` });
    await post("/lfg", { game: "CS2", map: "Mirage", team_size: 5, description: `Пост ${i}` }, token);
  }
}

/** The sound tab's "Показывать значок, пока микрофон выключен", switched as a player would. */
async function showMutedBadge(host: Host, on: boolean) {
  const toggle = ".toggle[aria-label='Показывать значок, пока микрофон выключен']";
  await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
  await host.waitUntil(`document.querySelector(${JSON.stringify(toggle)}) !== null`);
  await host.evaluate(`document.querySelector(${JSON.stringify(toggle)}).classList.contains("active") !== ${on} &&
    document.querySelector(${JSON.stringify(toggle)}).click()`);
  await host.evaluate(click(".modal-overlay"));
  await host.waitUntil(`document.querySelector(".modal") === null`);
}

/**
 * Keeps every peer connection the page makes, so that what it sends can be counted: run before the page
 * joins a room (the LiveKit client makes its connections at the join).
 */
const KEEP_PEER_CONNECTIONS = `(() => {
  window.__peerConnections = [];
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = function (...args) {
    const connection = new Original(...args);
    window.__peerConnections.push(connection);
    return connection;
  };
  window.RTCPeerConnection.prototype = Original.prototype;
})()`;

/** The audio packets the page has sent so far, and when (Date.now()). */
const sentPackets = (host: Host): Promise<{ packets: number; at: number }> =>
  host.evaluate(`(async () => {
    let packets = 0;
    for (const connection of window.__peerConnections ?? []) {
      (await connection.getStats()).forEach((report) => {
        if (report.type === "outbound-rtp" && report.kind === "audio") packets += report.packetsSent;
      });
    }
    return { packets, at: Date.now() };
  })()`);

/** Measures the current state RUNS times with each focus; the sound server's process beside the program's. */
async function measure(
  state: string,
  display: Display,
  host: Host,
  windows: { main: string; game: string; overlay: MetricsClient },
  soundPid: number | null,
) {
  const row: Row = {
    state,
    focused: [],
    unfocused: [],
    pss: [],
    ownPss: [],
    overlayCpu: [],
    overlayPasses: [],
    soundFocused: [],
    soundUnfocused: [],
    packets: [],
  };
  for (let i = 0; i < RUNS; i++) {
    for (const focused of [true, false]) {
      await display.focus(focused ? windows.main : windows.game);
      await sleep(SETTLE_MS);
      const packetsBefore = focused ? null : await sentPackets(host);
      const cpu = startCpuMeasurement(host.child.pid);
      const soundCpu = soundPid === null ? null : startCpuMeasurement(soundPid);
      const threads = THREADS ? startThreadMeasurement(host.child.pid) : null;
      const overlayBefore = await documentWork(windows.overlay);
      await sleep(MEASURE_MS);
      (focused ? row.focused : row.unfocused).push(cpu());
      if (soundCpu) (focused ? row.soundFocused : row.soundUnfocused).push(soundCpu());
      if (packetsBefore) {
        const after = await sentPackets(host);
        row.packets.push(((after.packets - packetsBefore.packets) * 1000) / (after.at - packetsBefore.at));
      }
      if (!focused) {
        const overlayAfter = await documentWork(windows.overlay);
        row.overlayCpu.push(((overlayAfter.cpu - overlayBefore.cpu) * 100) / (MEASURE_MS / 1000));
        row.overlayPasses.push(overlayAfter.passes - overlayBefore.passes);
      }
      if (threads) {
        const busiest = threads().map(({ thread, cpu }) => `${thread} ${cpu.toFixed(1)}`);
        console.error(`  ${state}, ${focused ? "focused" : "not focused"}: ${busiest.join(", ")}`);
      }
      row.pss.push(pssKiB(host.child.pid) / 1024);
      row.ownPss.push(ownPssKiB(host.child.pid) / 1024);
      if (PROCESSES) {
        const shares = pssByProcess(host.child.pid).map(
          ({ pid, kind, kib, ownKib }) => `${kind}/${pid} ${(kib / 1024).toFixed(1)} (${(ownKib / 1024).toFixed(1)})`,
        );
        console.error(`  ${state}, PSS MiB by process: ${shares.join(", ")}`);
      }
    }
  }
  const sound = row.soundUnfocused.length ? `, sound server ${row.soundUnfocused.map((v) => v.toFixed(2))}` : "";
  console.error(
    `${state}: focused ${row.focused.map((v) => v.toFixed(1))}, not focused ${row.unfocused.map((v) => v.toFixed(2))}${sound}`,
  );
  return row;
}

const spread = (values: number[], digits: number) =>
  values.length
    ? `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`
    : "–";

/** Program and sound server measured over the same seconds, added up measurement by measurement. */
const sums = (program: number[], sound: number[]) => program.map((value, i) => value + (sound[i] ?? 0));

function formatTable(header: string[], lines: string[][]) {
  const widths = header.map((title, column) => Math.max(title.length, ...lines.map((line) => line[column].length)));
  const format = (cells: string[]) => `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(" | ")} |`;
  console.log(format(header));
  console.log(format(widths.map((width) => "-".repeat(width))));
  for (const line of lines) console.log(format(line));
}

/** With another window focused: the program's states and Mumble's, each with the sound server's share. */
function printSoundTable(rows: Row[], mumble: MumbleRow[]) {
  console.log("\nWith another window focused, the program or Mumble plus the sound server, in % of one core:");
  formatTable(
    ["state", "program + sound server", "of it the sound server", "packets/s sent"],
    [
      ...rows.map((row) => [
        row.state,
        spread(sums(row.unfocused, row.soundUnfocused), 2),
        spread(row.soundUnfocused, 2),
        spread(row.packets, 0),
      ]),
      ...mumble.map((row) => [
        `Mumble: ${row.state}`,
        spread(sums(row.client, row.sound), 2),
        spread(row.sound, 2),
        "",
      ]),
    ],
  );
}

function printTable(engine: string, rows: Row[]) {
  const header = [
    "state",
    "CPU % focused",
    "CPU % not focused",
    "PSS MiB",
    "of it anon+shm MiB",
    "overlay CPU % not focused",
    "overlay passes not focused",
  ];
  const lines = rows.map((row) => [
    row.state,
    spread(row.focused, 1),
    spread(row.unfocused, 2),
    spread(row.pss, 0),
    spread(row.ownPss, 0),
    spread(row.overlayCpu, 2),
    spread(row.overlayPasses, 0),
  ]);
  console.log(
    `\nQt ${engine}. Idle cost by state: median (min–max) of ${RUNS} measurements of ${MEASURE_MS / 1000} s each after`,
  );
  console.log(
    `${SETTLE_MS / 1000} s to settle; CPU of the program's process tree in % of one core; PSS summed over it,`,
  );
  console.log("and the part of it that is anonymous or shared memory (not mapped files); the overlay document's");
  console.log("renderer process (its CPU, and its style and layout passes: none while nothing changes).");
  formatTable(header, lines);
}

/** The web engine's flags without its fake capture device: the program captures from the sound server. */
const realDeviceFlags = () => testChromiumFlags.filter((flag: string) => flag !== "--use-fake-device-for-media-stream");

async function main(engine: keyof typeof engines) {
  const missing = FAKE_SOUND ? null : await soundServerMissing();
  if (missing) throw new Error(`${missing}; or measure with the engine's fake devices: SOUND=fake`);
  const speech = wavFile("idle-speech", SPEECH_SECONDS, speechLike);
  const sound = FAKE_SOUND ? null : await startSoundServer({ defaultRate: SOUND_RATE });
  const site = await startStaticServer(STATIC);
  const media = await startMediaServer(CLUB);
  const club = await startVoiceClubServer(CLUB, CLUB_NAME);
  // The partner's microphone speaks (voice-like syllables) whenever he opens it.
  const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speechLikeWavFile()}`]);
  const display = await Display.start({ tray: false });
  const profile = await Profile.create();
  let host: Host | undefined;
  const rows: Row[] = [];
  let mumble: MumbleRow[] = [];
  try {
    await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
    const game = await display.openPlainWindow();
    host = await Host.launch(display, profile, {
      debugAddress: DEBUG,
      ...engines[engine],
      env: sound
        ? { PULSE_SERVER: sound.env.PULSE_SERVER, QTWEBENGINE_CHROMIUM_FLAGS: realDeviceFlags().join(" ") }
        : {},
    });
    const overlay = await host.connect("/overlay.html");
    await overlay.Performance.enable();
    const windows = { main: await host.mainWindow(), game, overlay };
    const wanted = (name: string) => !ONLY || ONLY.some((text) => name.includes(text));
    /** Measures a state; `speaking`: the player's microphone hears the speech file meanwhile. */
    const state = async (name: string, { speaking = false } = {}) => {
      if (!wanted(name)) return;
      await sound?.speak(speaking ? speech : null);
      rows.push(await measure(name, display, host!, windows, sound?.pid ?? null));
      if (sound) console.error(`  ${name}, streams of the sound server (Hz):`, JSON.stringify(await sound.streams()));
      await sound?.speak(null);
    };

    await host.waitUntil(`document.querySelector("input[placeholder='Никнейм']") !== null`, SLOW);
    await state("login screen");

    await host.signInByNickname("Игрок");
    await host.evaluate(KEEP_PEER_CONNECTIONS);
    await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
    await state("main screen, signed in");

    // The own room with a second player, both microphones muted.
    await host.evaluate(click(".room-connect-btn"));
    await host.waitUntil(`document.querySelector(".participant-name")?.textContent === "Игрок (ты)"`, SLOW);
    await host.evaluate(click(".voice-btn.mute"));
    const partner = await signedIn(browser, site.url, CLUB, "Напарник");
    const playerInList = partner.locator(".members-section .member-item", { hasText: "Игрок" });
    await playerInList.locator(".member-join-btn").click();
    await partner.locator(".participant-name", { hasText: "Напарник (ты)" }).waitFor();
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

    await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
    await host.waitUntil(`document.querySelector(".modal") !== null`);
    await state("voice room, settings dialog open");
    await host.evaluate(click(".modal-overlay"));
    await host.waitUntil(`document.querySelector(".modal") === null`);

    // Push-to-talk with nobody pressing: unlike a muted open microphone, its capture stays ready for a press.
    await chooseMode(host, "ptt");
    await state("voice room, push-to-talk, nobody presses");
    // Back to an open microphone, which opens on the switch.
    await chooseMode(host, "voice");

    // One microphone open with the defaults (the engine's suppressor and echo cancellation, nothing in the
    // page's graph), quiet and talking; then with voice activation; then, each after a new join, without echo
    // cancellation (a headset), with suppression off, and with RNNoise on top of the engine's suppressor.
    await host.evaluate(`document.querySelector(".participant-status").textContent === "Микрофон выкл." &&
      document.querySelector(".voice-btn.mute").click()`);
    await host.waitUntil(`document.querySelector(".participant-status")?.textContent !== "Микрофон выкл."`, SLOW);
    await state("voice room, microphone open, defaults");
    await state("voice room, microphone open, defaults, speaking", { speaking: true });
    await inSettings(host, click(".toggle[aria-label='Порог активации']"));
    await state("voice room, microphone open, voice activation");
    await state("voice room, microphone open, voice activation, speaking", { speaking: true });
    await inSettings(host, click(".toggle[aria-label='Порог активации']"));
    // A player in a headset: no echo cancellation, whose comfort noise keeps the encoder from resting.
    await inSettings(host, click(".toggle[aria-label='Эхоподавление']"));
    await rejoin(host);
    await state("voice room, microphone open, no echo cancellation");
    await inSettings(host, click(".toggle[aria-label='Эхоподавление']"));
    await inSettings(host, click(".toggle[aria-label='Подавление шума']"));
    await rejoin(host);
    await state("voice room, microphone open, suppression off, speaking", { speaking: true });
    // One after the other: the strong switch is enabled once suppression is on again.
    await inSettings(host, click(".toggle[aria-label='Подавление шума']"));
    await inSettings(host, click(".toggle[aria-label='Усиленное подавление шума']"));
    await rejoin(host);
    await state("voice room, microphone open, RNNoise, speaking", { speaking: true });

    await partner.context().close();
    await host.evaluate(click(".voice-btn.disconnect"));
    await host.waitUntil(`document.querySelector(".participant") === null`, SLOW);
    await writePosts(POSTS);
    await host.waitUntil(`document.querySelectorAll(".lfg-card").length === ${POSTS}`, SLOW);
    await state(`main screen, board with ${POSTS} posts`);
    await host.stop();
    host = undefined;

    if (sound && MUMBLE) {
      mumble = await measureMumble({
        display,
        game,
        sound,
        speech,
        address: MURMUR,
        runs: RUNS,
        wanted,
        timing: { SETTLE_MS, MEASURE_MS },
      });
    }
    printTable(engine, rows);
    if (sound) printSoundTable(rows, mumble);
  } finally {
    await host?.stop();
    await display.stop();
    await profile.remove();
    await browser.close();
    await club.stop();
    await media.stop();
    await site.stop();
    await sound?.stop();
    rmSync(speech, { force: true });
  }
}

for (const engine of ENGINES) await main(engine);
