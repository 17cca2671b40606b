// Idle cost of the real program by state: CPU of its process tree (% of one core) and PSS, with its window
// focused and with another window focused (a plain X window stands in for a game). The development club and
// media servers run on loopback; the harness provisions the program, signs in and drives it through the web
// engine's remote debugging port on loopback.
// The second player of the voice room is the client in Debian's Chromium, not a second copy of the program:
// a copy would share the program's libraries and so halve their part of the measured PSS.
// The program's sound goes through a private PulseAudio daemon (SOUND=fake: the engine's fake devices
// instead, with no sound server), whose CPU is counted beside the program's; Mumble, measured on the same
// daemon in the same run, is the reference. Several programs (PROGRAMS, ENGINES) are measured in turn, one
// pass through every state each, round after round with Mumble's pass, so that the machine's load falls on
// each alike.
//   bench/idle/run.sh      (builds; RUNS=n rounds, default 3)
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
import { soundServerMissing, startSoundServer } from "../../tests/host-e2e/lib/soundServer.mjs";
import { median } from "../lib/stats.mjs";
import { MumbleReference, referenceOf, type MumbleRow } from "./mumbleStates";

/** Rounds: each program's pass through the states, then Mumble's; one measurement of each state and focus a pass. */
const RUNS = Number(process.env.RUNS ?? 3);
/** THREADS=1 also prints the busiest threads of each measurement (to find what keeps a state busy). */
const THREADS = process.env.THREADS === "1";
/** PROCESSES=1 also prints the PSS of each process of the tree after each measurement (where memory goes). */
const PROCESSES = process.env.PROCESSES === "1";
/** ONLY=a,b measures only the states whose name holds one of the texts; the others are passed through. */
const ONLY = process.env.ONLY?.split(",");
/** ENGINES="6.4 6.8" measures this tree's program on each engine in turn (Qt 6.8 in the Debian 13 root). */
const ENGINES = chosenEngines() as (keyof typeof engines)[];
/**
 * PROGRAMS="before=/path/to/program,main=/path/to/other" measures these builds instead (an A/B of commits):
 * each drives the same states, and a state whose setting a build does not have is left out for it. A build
 * for Qt 6.8 names the root it runs in after an "@" (label=path@root), and the run goes on under
 * `scripts/debian13.sh mounts`.
 */
const PROGRAMS = (process.env.PROGRAMS ?? "").split(",").filter(Boolean);
/** FOCUS=game measures only while the plain window has the focus (the sound table's figures), in half the time. */
const FOCUSES = process.env.FOCUS === "game" ? [false] : [true, false];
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
/** The guests who write the board's posts. */
const AUTHOR = "Автор";
/** The speech-like microphone of the speaking states: syllables of a gliding voice, 60 s before it repeats. */
const SPEECH_SECONDS = 60;
/** The microphone of a quiet room with a PC's fan in it: low noise, 20 s before it repeats. */
const FAN_SECONDS = 20;
/** The fan's level at the microphone, RMS in dB of full scale: a quiet club room, far below a voice. */
const FAN_DB = -50;

/**
 * A fan's hum as a sample function: white noise (a fixed sequence) through a one-pole low-pass at 1 kHz,
 * at FAN_DB. Called once per sample, in order.
 */
function fanNoise(sampleRate = 48000) {
  const pole = 1 - Math.exp((-2 * Math.PI * 1000) / sampleRate);
  // The low-pass keeps sqrt(pole / (2 - pole)) of the white noise's RMS (1 / sqrt(3) for uniform noise).
  const scale = 10 ** (FAN_DB / 20) / (Math.sqrt(pole / (2 - pole)) / Math.sqrt(3));
  // xorshift32 in 32-bit integer arithmetic: a sequence that does not repeat within the file.
  let seed = 2463534242;
  let value = 0;
  return () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    value += pole * (((seed >>> 0) / 2147483648 - 1) * scale - value);
    return value;
  };
}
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
    const { token } = await post("/auth/login", { nickname: `${AUTHOR} ${i}` });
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

/**
 * The audio packets the page has sent so far, and when (Date.now()); and the energy and the duration of the
 * sound its senders were given (the media sources' `totalAudioEnergy` and `totalSamplesDuration`).
 */
const sentPackets = (host: Host): Promise<{ packets: number; at: number; energy: number; seconds: number }> =>
  host.evaluate(`(async () => {
    let packets = 0;
    let energy = 0;
    let seconds = 0;
    for (const connection of window.__peerConnections ?? []) {
      (await connection.getStats()).forEach((report) => {
        if (report.type === "outbound-rtp" && report.kind === "audio") packets += report.packetsSent;
        if (report.type === "media-source" && report.kind === "audio") {
          energy += report.totalAudioEnergy ?? 0;
          seconds += report.totalSamplesDuration ?? 0;
        }
      });
    }
    return { packets, at: Date.now(), energy, seconds };
  })()`);

/** The RMS level in dB of full scale of what the senders were given between two counts; null for nothing. */
function sentLevelDb(before: { energy: number; seconds: number }, after: { energy: number; seconds: number }) {
  const seconds = after.seconds - before.seconds;
  if (seconds <= 0) return null;
  const power = (after.energy - before.energy) / seconds;
  return power > 0 ? 10 * Math.log10(power) : -Infinity;
}

/**
 * How long a new capture with the room's processing takes from the request to its first sound, three
 * times (ms): what a press would wait for if push-to-talk opened its capture only then.
 */
const captureDelays = (host: Host): Promise<string> =>
  host.evaluate(`(async () => {
    const delays = [];
    for (let i = 0; i < 3; i++) {
      const asked = performance.now();
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: false, sampleRate: 48000, channelCount: 1 },
      });
      const context = new AudioContext({ sampleRate: 48000 });
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(stream).connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      // The first sound: the capture's samples reach the graph (time out after 2 s).
      while (performance.now() - asked < 2000) {
        analyser.getFloatTimeDomainData(samples);
        if (samples.some((sample) => sample !== 0)) break;
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      delays.push(Math.round(performance.now() - asked));
      stream.getTracks().forEach((track) => track.stop());
      await context.close();
    }
    return delays.join(", ");
  })()`);

/** A program to measure: a label for the tables, its executable, and the root it runs in (Qt 6.8). */
interface Program {
  label: string;
  executable: string;
  root?: string;
}

const newRow = (state: string): Row => ({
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
});

/** Measures the current state once with each focus; the sound server's process beside the program's. */
async function measure(
  state: string,
  display: Display,
  host: Host,
  windows: { main: string; game: string; overlay: MetricsClient },
  soundPid: number | null,
) {
  const row = newRow(state);
  // The game gets the focus from the main window, as a player switches: the harness types and presses keys
  // through the debugging port, which gives the page the focus while the X focus may already be on the game,
  // and without a switch the page would never hear that it is in the background.
  if (!FOCUSES.includes(true)) await display.focus(windows.main);
  for (const focused of FOCUSES) {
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
      const level = sentLevelDb(packetsBefore, after);
      if (level !== null) console.error(`  ${state}: the senders were given ${level.toFixed(1)} dB RMS`);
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
  const sound = row.soundUnfocused.length ? `, sound server ${row.soundUnfocused.map((v) => v.toFixed(2))}` : "";
  const packets = row.packets.length ? `, ${row.packets.map((v) => v.toFixed(0))} packets/s` : "";
  console.error(
    `${state}: focused ${row.focused.map((v) => v.toFixed(1))}, not focused ${row.unfocused.map((v) => v.toFixed(2))}${sound}${packets}`,
  );
  return row;
}

/** Adds one pass's rows to those of the passes before, state by state, keeping the states' order. */
function mergeRows<R extends { state: string }>(into: R[], pass: R[]) {
  for (const row of pass) {
    const known = into.find(({ state }) => state === row.state);
    if (!known) {
      into.push(row);
      continue;
    }
    for (const [key, value] of Object.entries(row)) {
      if (Array.isArray(value)) (known[key as keyof R] as unknown[]).push(...value);
    }
  }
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

/**
 * With another window focused: each state's cost, program by program, the program or Mumble plus the sound
 * server; then what of it is the sound server's, and the audio packets each program sent per second.
 */
function printSoundTable(programs: Program[], rows: Map<string, Row[]>, mumble: MumbleRow[]) {
  const states = [...new Set([...rows.values()].flatMap((list) => list.map(({ state }) => state)))];
  const of = (program: Program, state: string) => rows.get(program.label)?.find((row) => row.state === state);
  const cells = (pick: (row: Row) => string) =>
    states.map((state) =>
      programs.map((program) => {
        const row = of(program, state);
        return row ? pick(row) : "–";
      }),
    );
  const reference = (state: string) => {
    const row = mumble.find(({ state: name }) => name === referenceOf(state));
    return row ? `${spread(sums(row.client, row.sound), 2)} [${row.state.replace("voice room, ", "")}]` : "–";
  };
  console.log(
    `\nWith another window focused: the program or Mumble plus the sound server, % of one core, median (min–max) of ${RUNS} rounds:`,
  );
  const total = cells((row) => spread(sums(row.unfocused, row.soundUnfocused), 2));
  formatTable(
    ["state", ...programs.map(({ label }) => label), ...(mumble.length ? ["Mumble"] : [])],
    states.map((state, i) => [state, ...total[i], ...(mumble.length ? [reference(state)] : [])]),
  );
  console.log("\nOf it the sound server, and the audio packets sent per second:");
  const sound = cells((row) => spread(row.soundUnfocused, 2));
  const packets = cells((row) => spread(row.packets, 0));
  formatTable(
    ["state", ...programs.flatMap(({ label }) => [`${label}: sound server`, `${label}: packets/s`])],
    states.map((state, i) => [state, ...programs.flatMap((_, j) => [sound[i][j], packets[i][j]])]),
  );
}

function printTable(label: string, rows: Row[]) {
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
    `\n${label}. Idle cost by state: median (min–max) of ${RUNS} measurements of ${MEASURE_MS / 1000} s each after`,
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

/** The builds named in PROGRAMS, or else this tree's program on each engine asked for. */
function programsToMeasure(): Program[] {
  if (PROGRAMS.length) {
    return PROGRAMS.map((entry) => {
      const [label, place] = entry.split("=");
      const [executable, root] = (place ?? "").split("@");
      if (!label || !executable) throw new Error(`PROGRAMS: "${entry}" is not label=path or label=path@root`);
      return { label, executable, root };
    });
  }
  return ENGINES.map((engine) => ({ label: `Qt ${engine}`, ...engines[engine] }));
}

/** What the whole run shares: the sound path, the display with the game's window, the partner's browser. */
interface Bench {
  display: Display;
  game: string;
  sound: Awaited<ReturnType<typeof startSoundServer<false>>> | null;
  speech: string;
  fan: string;
  browser: Awaited<ReturnType<typeof launchVoiceBrowser>>;
  site: { url: string };
}

/** The labels of the sound tab's switches: which settings this build has. */
const SWITCHES = `[...document.querySelectorAll(".settings-section .toggle")].map((toggle) => toggle.getAttribute("aria-label"))`;

/**
 * One pass of a program through the states, each measured once with each focus: a fresh club (so that the
 * program's machine finds no guest of a pass before) and a fresh profile; the `pass` numbers the players.
 */
async function programPass(bench: Bench, program: Program, pass: number): Promise<Row[]> {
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
    const wanted = (name: string) => !ONLY || ONLY.some((text) => name.includes(text));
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

async function main() {
  const missing = FAKE_SOUND ? null : soundServerMissing();
  if (missing) throw new Error(`${missing}; or measure with the engine's fake devices: SOUND=fake`);
  const programs = programsToMeasure();
  const speech = wavFile("idle-speech", SPEECH_SECONDS, speechLike);
  const fan = wavFile("idle-fan", FAN_SECONDS, fanNoise());
  const sound = FAKE_SOUND ? null : await startSoundServer({ record: false, speech: true, defaultRate: SOUND_RATE });
  const site = await startStaticServer(STATIC);
  // The partner's microphone speaks (voice-like syllables) whenever he opens it.
  const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speechLikeWavFile()}`]);
  const display = await Display.start({ tray: false });
  const rows = new Map<string, Row[]>(programs.map(({ label }) => [label, []]));
  const mumbleRows: MumbleRow[] = [];
  let mumble: MumbleReference | null = null;
  try {
    const game = await display.openPlainWindow();
    const bench: Bench = { display, game, sound, speech, fan, browser, site };
    const wanted = (name: string) => !ONLY || ONLY.some((text) => name.includes(text));
    if (sound && MUMBLE) {
      mumble = await MumbleReference.start({
        display,
        game,
        sound,
        speech,
        fan,
        address: MURMUR,
        wanted,
        timing: { SETTLE_MS, MEASURE_MS },
      });
    }
    let pass = 0;
    for (let round = 1; round <= RUNS; round++) {
      for (const program of programs) {
        pass += 1;
        console.error(`Round ${round} of ${RUNS}: ${program.label} (${program.executable})`);
        mergeRows(rows.get(program.label)!, await programPass(bench, program, pass));
      }
      if (mumble) mergeRows(mumbleRows, await mumble.pass());
    }
    for (const program of programs) printTable(program.label, rows.get(program.label)!);
    if (sound) printSoundTable(programs, rows, mumbleRows);
  } finally {
    await mumble?.stop();
    await display.stop();
    await browser.close();
    await site.stop();
    await sound?.stop();
    rmSync(speech, { force: true });
    rmSync(fan, { force: true });
  }
}

await main();
