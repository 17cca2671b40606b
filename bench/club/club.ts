// The club at full size, on both media servers side by side (ours, and the real LiveKit server as the
// reference) and on each engine of ENGINES side by side: the real program under Xvfb as one player with a
// plain window focused (a game), playing through a sound server of its own, the others as Chromium pages with
// a speech-like fake microphone, N in one room. Then a club's worth of state on the page: members online,
// rooms with occupancy, posts, and bursts of realtime events.
//   bench/club/run.sh      (builds; RUNS=n, default 3; SIZES=2,4,8,12,16; SERVERS=ours,livekit; PARTS=room,state;
//                           ENGINES="6.4 6.8", default 6.4)
// or, built: cd client && npx vite-node ../bench/club/club.ts  (VERBOSE=1 progress, JITTER=1 the jitter buffer of
// every stream, THREADS=1 the busiest threads of the program, PROFILE=1 the page's busiest script functions, per
// window; Qt 6.8 under scripts/debian13.sh mounts)
import { rmSync } from "node:fs";
import type { Browser, Page } from "playwright-core";
import { io, type Socket } from "socket.io-client";
import { startStaticServer } from "../../client/e2e/servers";
import {
  launchVoiceBrowser,
  signedIn,
  speechLikeWavFile,
  startMediaServer,
  startVoiceClubServer,
  type MediaServerKind,
  type ToolServer,
} from "../../client/e2e/voiceServers";
import { liveKitMissing } from "../../tools/livekit/livekit.mjs";
import {
  Display,
  Host,
  Profile,
  chosenEngines,
  engines,
  referenceProgram,
  sleep,
} from "../../tests/host-e2e/lib/host.mjs";
import {
  soundServerMissing,
  startSoundServer,
  type SoundServer as SoundServerOf,
} from "../../tests/host-e2e/lib/soundServer.mjs";
import { FLOOR_COUNT, FLOOR_IDENTITIES, floorJoin, startFloorSite } from "./floor";
import { ownPssKiB, pssKiB, startCpuMeasurement, startThreadMeasurement } from "../lib/process-tree.mjs";
import { median } from "../lib/stats.mjs";
import { above, growth, speakersOf } from "./growth";

const RUNS = Number(process.env.RUNS ?? 3);
const SIZES = (process.env.SIZES ?? "2,4,8,12,16").split(",").map(Number);
const SERVERS = (process.env.SERVERS ?? "ours,livekit").split(",") as MediaServerKind[];
const PARTS = (process.env.PARTS ?? "room,state").split(",");
type Engine = keyof typeof engines;
const ENGINES = chosenEngines() as Engine[];
/** SOUND_RATE=48000: the sound server offers 48 kHz, as PipeWire does (PulseAudio's own default is 44.1 kHz). */
const SOUND_RATE = process.env.SOUND_RATE ? Number(process.env.SOUND_RATE) : undefined;
/** Without its recorders: their streams would be the sound server's to serve too, and it is measured. */
type SoundServer = SoundServerOf<false>;
/** Measuring windows per state and run. */
const WINDOWS = 2;
const SETTLE_MS = 5000;
const MEASURE_MS = 10000;
// Addresses of its own on loopback, apart from the suites' and the other benchmarks'.
const CLUB = "127.0.17.10";
const STATIC = "127.0.17.11";
const FLOOR_STATIC = "127.0.17.13";
const DEBUG = "127.0.17.12:9345";
const CLUB_NAME = "Клуб Полный";
const LISTENER = "Слушатель";
const SLOW = { timeout: 60000 };
const log = (line: string) => process.env.VERBOSE === "1" && console.error(line);
/** The club-state part: members online (the program among them), rooms with people, posts, events per burst. */
const MEMBERS = 60;
const ROOMS = 30;
const POSTS = 200;
const BURST = 1000;
const BURSTS = 3;

const tiles = `document.querySelectorAll(".participant").length`;
const click = (selector: string) => `document.querySelector(${JSON.stringify(selector)}).click()`;

/**
 * Every peer connection of the page, for its receive statistics, every audio context, to tell which
 * renders, and the frames the page sends on its realtime channel (Socket.IO); installed before the page's
 * scripts.
 */
const RECORD_PAGE = `(() => {
  const Native = window.RTCPeerConnection;
  window.__pcs = [];
  window.RTCPeerConnection = class extends Native {
    constructor(...args) { super(...args); window.__pcs.push(this); }
  };
  const NativeContext = window.AudioContext;
  window.__audioContexts = [];
  window.AudioContext = class extends NativeContext {
    constructor(options) { super(options); window.__audioContexts.push({ context: this, options: options ?? {} }); }
  };
  const send = WebSocket.prototype.send;
  window.__realtimeSent = 0;
  WebSocket.prototype.send = function (data) {
    if (this.url.includes("/socket.io/")) window.__realtimeSent += 1;
    return send.call(this, data);
  };
})();`;

/**
 * The page's audio contexts that render now, each by whose it is: the LiveKit client's (made with an
 * interactive latency hint), the microphone's input chain (made at the capture's sample rate) or the page's
 * shared output (made without options).
 */
const RUNNING_CONTEXTS = `window.__audioContexts
  .filter(({ context }) => context.state === "running")
  .map(({ options }) => options.latencyHint === "interactive" ? "LiveKit" : options.sampleRate ? "input chain" : "output")
  .sort().join("+") || "none"`;

/** Per received audio stream: jitter-buffer delay (ms per emitted sample) since the last call, and bytes. */
const JITTER_SINCE_LAST = `(async () => {
  window.__jitterBefore ??= new Map();
  const delays = [];
  for (const pc of window.__pcs ?? []) {
    if (pc.connectionState === "closed") continue;
    for (const report of (await pc.getStats()).values()) {
      if (report.type !== "inbound-rtp" || report.kind !== "audio" || !report.jitterBufferEmittedCount) continue;
      const before = window.__jitterBefore.get(report.id) ?? { delay: 0, emitted: 0 };
      window.__jitterBefore.set(report.id, { delay: report.jitterBufferDelay, emitted: report.jitterBufferEmittedCount });
      const emitted = report.jitterBufferEmittedCount - before.emitted;
      if (emitted > 0) delays.push((1000 * (report.jitterBufferDelay - before.delay)) / emitted);
    }
  }
  return delays;
})()`;

/** RMS of every remote audio element's stream over 2 s, by the identity it plays. */
const ENERGY_BY_IDENTITY = `(async () => {
  const context = new AudioContext();
  const taps = [...document.querySelectorAll("audio[id^='audio-']")]
    .filter((element) => element.srcObject instanceof MediaStream)
    .map((element) => {
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(element.srcObject).connect(analyser);
      return { identity: element.id.slice("audio-".length), analyser, sum: 0, count: 0 };
    });
  const samples = new Float32Array(2048);
  for (const end = performance.now() + 2000; performance.now() < end; ) {
    for (const tap of taps) {
      tap.analyser.getFloatTimeDomainData(samples);
      for (const sample of samples) tap.sum += sample * sample;
      tap.count += samples.length;
    }
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  await context.close();
  return Object.fromEntries(taps.map((tap) => [tap.identity, Math.sqrt(tap.sum / Math.max(1, tap.count))]));
})()`;

/** The identity behind each tile's name on the program's page. */
const IDENTITIES = `Object.fromEntries([...document.querySelectorAll(".participant")].map((tile) =>
  [tile.querySelector(".participant-name").textContent, tile.dataset.identity]))`;

interface RoomFigures {
  cpu: number[];
  pss: number[];
  /** The anonymous and shared-memory part of the PSS: what the program holds itself, whatever else maps its libraries. */
  ownPss: number[];
  audioThreads: number[];
  audioThreadCpu: number[];
  mediaCpu: number[];
  /** The sound server's CPU, which the program's output streams cost it. */
  soundCpu: number[];
  /** The page's audio contexts that rendered at the end of each window. */
  contexts: string[];
  /** Frames the page sent on its realtime channel, per second. */
  realtimeSent: number[];
  jitterMax: number[];
  /** Speakers heard above -40 dBFS RMS, of those who speak. */
  heard: string[];
  /** The quietest speaker at the listener, dBFS RMS. */
  quietestDb: number[];
}
interface JoinFigures {
  /** The N-th player's click on "join" until the program shows N tiles. */
  click: number[];
  /**
   * The N-th player's own page showing the room (he is connected and publishes) until the program shows N
   * tiles: negative when the program shows him first.
   */
  connected: number[];
}

const emptyFigures = (): RoomFigures => ({
  cpu: [],
  pss: [],
  ownPss: [],
  audioThreads: [],
  audioThreadCpu: [],
  mediaCpu: [],
  soundCpu: [],
  contexts: [],
  realtimeSent: [],
  jitterMax: [],
  heard: [],
  quietestDb: [],
});

/** Figures by media server, listener ("6.4", "6.4 floor"), N and state. */
const key = (server: MediaServerKind, variant: string, n: number, mode?: string) =>
  [server, variant, n, mode].filter(Boolean).join("|");
const roomFigures = new Map<string, RoomFigures>();
const joinFigures = new Map<string, JoinFigures>();

/**
 * Threads of the program's tree that carry audio (capture, output streams, the WebRTC audio path, and the
 * sound server client's own thread in the engine's audio service, PulseAudio's "threaded-ml").
 */
const AUDIO_THREAD = /audio|webrtc|rtc|decod|encod|threaded-ml/i;

/** A node of the engine's sampling profile (CDP `Profiler.ProfileNode`). */
interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}

/**
 * Profiles the main document's main thread until the answered function is called, which answers the
 * functions that took most of it: by their own time and with what they called, in ms. Native work outside
 * scripts ("(program)", style, layout) and waiting ("(idle)") are left out.
 */
async function startPageProfile(host: Host) {
  const cdp = await host.main();
  await cdp.Profiler.enable();
  await cdp.Profiler.start();
  return async () => {
    const { profile } = await cdp.Profiler.stop();
    const nodes = new Map<number, ProfileNode>(profile.nodes.map((node: ProfileNode) => [node.id, node]));
    const parents = new Map<number, number>();
    for (const node of nodes.values()) for (const child of node.children ?? []) parents.set(child, node.id);
    const sampled = new Map<number, number>();
    profile.samples.forEach((id: number, i: number) => sampled.set(id, (sampled.get(id) ?? 0) + profile.timeDeltas[i]));
    const name = ({ callFrame: { functionName, url, lineNumber } }: ProfileNode) =>
      `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
    const own = new Map<string, number>();
    const total = new Map<string, number>();
    for (const [id, micros] of sampled) {
      const node = nodes.get(id)!;
      if (!node.callFrame.url) continue;
      own.set(name(node), (own.get(name(node)) ?? 0) + micros);
      const seen = new Set<string>();
      for (let at: number | undefined = id; at !== undefined; at = parents.get(at)) seen.add(name(nodes.get(at)!));
      for (const caller of seen) if (!caller.startsWith("(root)")) total.set(caller, (total.get(caller) ?? 0) + micros);
    }
    const top = (times: Map<string, number>) =>
      [...times]
        .sort((a, b) => b[1] - a[1])
        .slice(0, 10)
        .map(([fn, micros]) => `${fn} ${(micros / 1000).toFixed(0)}`);
    return { own: top(own), total: top(total) };
  };
}

async function measureRoom(
  figures: RoomFigures,
  host: Host,
  media: ToolServer,
  sound: SoundServer,
  speakers: string[],
  identities: Record<string, string>,
) {
  for (let window = 0; window < WINDOWS; window++) {
    await host.evaluate(JITTER_SINCE_LAST);
    const sentBefore: number = await host.evaluate("window.__realtimeSent");
    const cpu = startCpuMeasurement(host.child.pid);
    const mediaCpu = startCpuMeasurement(media.pid()!);
    const soundCpu = startCpuMeasurement(sound.pid);
    const threads = startThreadMeasurement(host.child.pid, 1000);
    const profiled = process.env.PROFILE === "1" ? await startPageProfile(host) : null;
    await sleep(MEASURE_MS);
    figures.cpu.push(cpu());
    figures.mediaCpu.push(mediaCpu());
    figures.soundCpu.push(soundCpu());
    figures.contexts.push(await host.evaluate(RUNNING_CONTEXTS));
    figures.realtimeSent.push(((await host.evaluate("window.__realtimeSent")) - sentBefore) / (MEASURE_MS / 1000));
    const busy = threads();
    if (profiled) {
      const { own, total } = await profiled();
      console.error(`  page scripts, own ms: ${own.join(", ")}\n  page scripts, with callees ms: ${total.join(", ")}`);
    }
    if (process.env.THREADS === "1")
      console.error(`  busiest threads: ${busy.slice(0, 10).map(({ thread, cpu }) => `${thread} ${cpu.toFixed(1)}`)}`);
    const audio = busy.filter(({ thread }) => AUDIO_THREAD.test(thread.split("/")[1]));
    figures.audioThreads.push(audio.length);
    figures.audioThreadCpu.push(audio.reduce((sum, { cpu }) => sum + cpu, 0));
    figures.pss.push(pssKiB(host.child.pid) / 1024);
    figures.ownPss.push(ownPssKiB(host.child.pid) / 1024);
    const delays: number[] = await host.evaluate(JITTER_SINCE_LAST);
    figures.jitterMax.push(Math.max(0, ...delays));
    if (process.env.JITTER === "1") console.error(`  jitter-buffer ms per stream: ${delays.map((d) => d.toFixed(0))}`);
  }
  const energy: Record<string, number> = await host.evaluate(ENERGY_BY_IDENTITY);
  const levels = speakers.map((name) => energy[identities[name]] ?? 0);
  figures.heard.push(`${levels.filter((rms) => rms > 0.01).length}/${speakers.length}`);
  if (levels.length) figures.quietestDb.push(20 * Math.log10(Math.max(1e-6, Math.min(...levels))));
}

/**
 * The program on a profile provisioned for the benchmark's club, on one engine; with a sound server it plays
 * and captures there instead of on the engine's fake devices.
 */
async function launchProgram(display: Display, profile: Profile, engine: Engine, sound?: SoundServer): Promise<Host> {
  await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
  return Host.launch(display, profile, { debugAddress: DEBUG, ...engines[engine], ...devicesOf(sound) });
}

const devicesOf = (sound?: SoundServer) =>
  sound ? { fakeDevices: false, env: { PULSE_SERVER: sound.env.PULSE_SERVER } } : {};

/** Who listens in the room: the program, or the engine's floor (FLOOR). */
type ListenerKind = "program" | "floor";
const LISTENERS: ListenerKind[] = process.env.FLOOR === "0" ? ["program"] : ["program", "floor"];

/** The listener in its own room, muted, with the game focused; measured through `host`. */
interface Listener {
  host: Host;
  /** How many are in the room, the listener included, as a page expression. */
  count: string;
  /** The identity behind each name, as a page expression. */
  identities: string;
  stop(): Promise<void>;
}

/** The program signs in as the listener, opens its own room and mutes its microphone. */
async function programListener(display: Display, profile: Profile, engine: Engine, sound: SoundServer) {
  const host = await launchProgram(display, profile, engine, sound);
  const cdp = await host.main();
  await cdp.Page.enable();
  await cdp.Page.addScriptToEvaluateOnNewDocument({ source: RECORD_PAGE });
  await cdp.Page.reload();
  await host.waitUntil(`Array.isArray(window.__pcs)`, SLOW);
  await host.signInByNickname(LISTENER);
  await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
  await host.evaluate(click(".room-connect-btn"));
  await host.waitUntil(`${tiles} === 1`, SLOW);
  await host.evaluate(click(".voice-btn.mute"));
  return { host, count: tiles, identities: IDENTITIES, stop: () => host.stop() };
}

/**
 * The floor: the listener signed in over HTTP and online on the realtime channel (so the others find him in
 * the member list), in his own room as a bare LiveKit page in the engine's reference program.
 */
async function floorListener(display: Display, profile: Profile, engine: Engine, sound: SoundServer, site: string) {
  const bot = await signInBot(LISTENER, true);
  const roomName = `vede-room-${bot.id}`;
  const { token, url } = await api("/livekit/token", { room: roomName }, bot.token);
  const host = await Host.launch(display, profile, {
    debugAddress: DEBUG,
    ...referenceProgram(engine),
    ...devicesOf(sound),
  });
  try {
    const cdp = await host.main();
    await cdp.Page.enable();
    await cdp.Page.addScriptToEvaluateOnNewDocument({ source: RECORD_PAGE });
    await cdp.Page.navigate({ url: site });
    await host.waitUntil(`typeof LivekitClient === "object" && Array.isArray(window.__pcs)`, SLOW);
    await host.evaluate(floorJoin(url, token));
    bot.socket!.emit("voice-room-joined", { roomName, participantCount: 1 });
  } catch (error) {
    await host.stop();
    bot.socket?.close();
    throw error;
  }
  return {
    host,
    count: FLOOR_COUNT,
    identities: FLOOR_IDENTITIES,
    async stop() {
      await host.stop();
      bot.socket?.close();
    },
  };
}

/**
 * One room of `n` on one media server: the listener (the program or the floor) is muted, the others join
 * from the member list. The join figures are the program's: the floor draws no tiles.
 */
async function roomRun(
  kind: MediaServerKind,
  engine: Engine,
  listenerKind: ListenerKind,
  n: number,
  browser: Browser,
  sites: { client: string; floor: string },
  display: Display,
  game: string,
  sound: SoundServer,
) {
  const media = await startMediaServer(CLUB, 7880, kind);
  const club = await startVoiceClubServer(CLUB, CLUB_NAME, [], kind);
  const profile = await Profile.create();
  let listener: Listener | undefined;
  const pages: Page[] = [];
  const variant = listenerKind === "floor" ? `${engine} floor` : engine;
  try {
    listener =
      listenerKind === "floor"
        ? await floorListener(display, profile, engine, sound, sites.floor)
        : await programListener(display, profile, engine, sound);
    const { host, count } = listener;
    await display.focus(game);

    const names = Array.from({ length: n - 1 }, (_, i) => `Игрок ${i + 1}`);
    const join = async (page: Page) => {
      const listed = page.locator(".members-section .member-item", { hasText: LISTENER });
      await listed.hover();
      await listed.locator(".member-join-btn").click();
    };
    const label = `${kind} Qt ${variant} N=${n}`;
    log(`${label}: the listener is in its room; ${names.length} players sign in`);
    for (const name of names) pages.push(await signedIn(browser, sites.client, CLUB, name));
    // All but the last join first; each mutes at once.
    for (const page of pages.slice(0, -1)) {
      await join(page);
      await page.locator(".participant").nth(1).waitFor(SLOW);
      await page.locator(".voice-btn.mute").click();
    }
    await host.waitUntil(`${count} === ${n - 1}`, SLOW);

    // The N-th join: when the program shows N tiles, against the click and against his own connection.
    // Kept in the page, not answered (an answered promise would be awaited here).
    const timed = listenerKind === "program";
    if (timed)
      await host.evaluate(`void (window.__nthTile = new Promise((resolve) => {
      const check = () => ${tiles} === ${n} && (resolve(Date.now()), observer.disconnect());
      const observer = new MutationObserver(check);
      observer.observe(document.body, { childList: true, subtree: true });
    }))`);
    const last = pages[pages.length - 1];
    const clickedAt = Date.now();
    await join(last);
    await last.locator(".participant").nth(1).waitFor(SLOW);
    const connectedAt: number = await last.evaluate(() => performance.timeOrigin + performance.now());
    const joins = joinFigures.get(key(kind, variant, n)) ?? { click: [], connected: [] };
    if (timed) {
      const nthTileAt: number = await host.evaluate(`window.__nthTile`);
      joins.click.push(nthTileAt - clickedAt);
      joins.connected.push(nthTileAt - connectedAt);
      joinFigures.set(key(kind, variant, n), joins);
    }
    await host.waitUntil(`${count} === ${n}`, SLOW);
    await last.locator(".voice-btn.mute").click();
    const identities: Record<string, string> = await host.evaluate(listener.identities);

    log(`${label}: all ${n} in the room`);
    // (a) everyone muted
    await sleep(SETTLE_MS);
    const muted = roomFigures.get(key(kind, variant, n, "muted")) ?? emptyFigures();
    await measureRoom(muted, host, media, sound, [], identities);
    roomFigures.set(key(kind, variant, n, "muted"), muted);

    // (b) every other player speaking
    const speakers = names.filter((_, i) => i % 2 === 0);
    for (const [i, page] of pages.entries()) if (i % 2 === 0) await page.locator(".voice-btn.mute").click();
    await sleep(SETTLE_MS);
    const speaking = roomFigures.get(key(kind, variant, n, "speaking")) ?? emptyFigures();
    await measureRoom(speaking, host, media, sound, speakers, identities);
    roomFigures.set(key(kind, variant, n, "speaking"), speaking);
    console.error(
      `${label}: join ${timed ? `${joins.click.at(-1)} ms from the click` : "untimed"}; ` +
        `muted ${muted.cpu.slice(-WINDOWS).map((c) => c.toFixed(1))} %, ` +
        `speaking ${speaking.cpu.slice(-WINDOWS).map((c) => c.toFixed(1))} %, heard ${speaking.heard.at(-1)}`,
    );
  } finally {
    await Promise.all(pages.map((page) => page.context().close()));
    await listener?.stop();
    await profile.remove();
    await club.stop();
    await media.stop();
  }
}

// ---- a club's worth of state ----

interface Bot {
  id: number;
  nickname: string;
  token: string;
  socket?: Socket;
}

async function api(path: string, body: object, token?: string) {
  const response = await fetch(`http://${CLUB}:3003/api${path}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

async function signInBot(nickname: string, online: boolean): Promise<Bot> {
  const { token, guest } = await api("/auth/login", { nickname });
  const bot: Bot = { id: guest.id, nickname, token };
  if (online) {
    bot.socket = io(`http://${CLUB}:3003`, { path: "/socket.io", transports: ["websocket"], auth: { token } });
    await new Promise<void>((resolve, reject) => {
      bot.socket!.once("connect", () => resolve());
      bot.socket!.once("connect_error", reject);
    });
  }
  return bot;
}

interface StateFigures {
  /** Realtime-channel frames the page received during the burst. */
  frames: number[];
  longestTask: number[];
  settled: number[];
  tasks: number[];
}

/** The longest task and the time until the page settles, for one burst of `BURST` events. */
async function burst(host: Host, bots: Bot[], round: number, figures: StateFigures, received: { frames: number }) {
  // Long tasks from the engine's own observer where it has one; else the gaps of a 5 ms timer loop (an event
  // loop that cannot run its timer for longer than 50 ms was busy that long).
  const method: string = await host.evaluate(`(() => {
    window.__longTasks = [];
    window.__longTaskObserver?.disconnect();
    clearTimeout(window.__lagTimer);
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      window.__longTaskObserver = new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          window.__longTasks.push({ start: performance.timeOrigin + entry.startTime, duration: entry.duration });
      });
      window.__longTaskObserver.observe({ entryTypes: ["longtask"] });
      return "long-task observer";
    }
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      if (now - last > 55) window.__longTasks.push({ start: performance.timeOrigin + last, duration: now - last - 5 });
      last = now;
      window.__lagTimer = setTimeout(tick, 5);
    };
    window.__lagTimer = setTimeout(tick, 5);
    return "timer gaps";
  })()`);
  if (round === 0) console.error(`long tasks measured by: ${method}`);
  // A task the page itself makes long: proof that the observer sees long tasks in this engine.
  // (A task of the page's own: the debugger's evaluation is no task the observer counts.)
  await host.evaluate(
    `void setTimeout(() => { const end = performance.now() + 80; while (performance.now() < end); })`,
  );
  const roomBots = bots.slice(0, ROOMS);
  const statuses = ["idle", "dnd", "online"];
  const framesBefore = received.frames;
  await sleep(200);
  const startedAt = Date.now();
  const sent: Promise<unknown>[] = [];
  for (let i = 0; i < BURST; i++) {
    if (i % 2 === 0) {
      const bot = bots[(i / 2) % bots.length];
      sent.push(api("/users/status", { status: statuses[(i + round) % statuses.length] }, bot.token));
    } else {
      // Each room's count moves on every time its turn comes.
      const turn = (i - 1) / 2;
      const bot = roomBots[turn % roomBots.length];
      const participantCount = 1 + ((Math.floor(turn / roomBots.length) + round) % 5);
      bot.socket!.emit("voice-room-joined", { roomName: `vede-room-${bot.id}`, participantCount });
    }
  }
  await Promise.all(sent);
  const lastSentAt = Date.now();
  // Settled: no long task for 1 s after the last event went out.
  let tasks: { start: number; duration: number }[] = [];
  for (;;) {
    await sleep(250);
    tasks = await host.evaluate(`window.__longTasks`);
    const lastEnd = Math.max(lastSentAt, ...tasks.map((t) => t.start + t.duration));
    if (Date.now() - lastEnd > 1000) break;
  }
  const calibration = tasks.filter((t) => t.start < startedAt);
  tasks = tasks.filter((t) => t.start >= startedAt);
  if (calibration.length === 0) throw new Error("the page's long-task observer saw no long task at all");
  const lastEnd = Math.max(lastSentAt, ...tasks.map((t) => t.start + t.duration));
  figures.frames.push(received.frames - framesBefore);
  figures.longestTask.push(Math.max(0, ...tasks.map((t) => t.duration)));
  figures.settled.push(lastEnd - startedAt);
  figures.tasks.push(tasks.length);
  console.error(
    `burst ${round + 1}: ${tasks.length} long tasks, longest ${Math.max(0, ...tasks.map((t) => t.duration)).toFixed(0)} ms, ` +
      `settled ${lastEnd - startedAt} ms (events sent in ${lastSentAt - startedAt} ms)`,
  );
}

async function stateRun(display: Display, engine: Engine, figures: StateFigures) {
  // No media server: the members' reports of their rooms stand (with one, its listing would count the bots,
  // which are in no room of it, and no count would move).
  const club = await startVoiceClubServer(CLUB, CLUB_NAME, [], "ours");
  const profile = await Profile.create();
  let host: Host | undefined;
  const bots: Bot[] = [];
  try {
    host = await launchProgram(display, profile, engine);
    await host.signInByNickname(LISTENER);
    await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
    await display.focus(await host.mainWindow());
    // Counts what reaches the page over its realtime channel.
    const received = { frames: 0 };
    const cdp = await host.main();
    await cdp.Network.enable();
    cdp.on("Network.webSocketFrameReceived", () => (received.frames += 1));
    for (let i = 1; i < MEMBERS; i++) bots.push(await signInBot(`Игрок ${i}`, true));
    // Posts: the members online write one each, the rest come from players signed in but not online.
    for (let i = 0; i < POSTS; i++) {
      const author = i < bots.length ? bots[i] : await signInBot(`Автор ${i}`, false);
      await api("/lfg", { game: "CS2", map: "Mirage", team_size: 5, description: `Пост ${i + 1}` }, author.token);
    }
    // Rooms with people: each of the first ROOMS members is in his own room.
    for (const bot of bots.slice(0, ROOMS)) {
      await api("/livekit/token", { room: `vede-room-${bot.id}` }, bot.token);
      bot.socket!.emit("voice-room-joined", { roomName: `vede-room-${bot.id}`, participantCount: 1 });
    }
    // The section's title counts them (a long list need not draw every member).
    await host.waitUntil(
      `document.querySelector(".members-section .sidebar-section-title")?.textContent.includes("(${MEMBERS - 1})")`,
      SLOW,
    );
    await sleep(3000);
    for (let round = 0; round < BURSTS; round++) {
      await burst(host, bots, round, figures, received);
      await sleep(1000);
    }
  } finally {
    for (const bot of bots) bot.socket?.close();
    await host?.stop();
    await profile.remove();
    await club.stop();
  }
}

// ---- tables ----

const spread = (values: number[], digits = 1) =>
  values.length === 0
    ? "–"
    : `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

function table(title: string[], header: string[], rows: string[][]) {
  const widths = header.map((cell, column) => Math.max(cell.length, ...rows.map((row) => row[column].length)));
  const format = (cells: string[]) => `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(" | ")} |`;
  console.log(`\n${title.join("\n")}`);
  console.log(format(header));
  console.log(format(widths.map((width) => "-".repeat(width))));
  for (const row of rows) console.log(format(row));
}

/** How often each value came, most often first: "LiveKit ×4, none ×2". */
const tally = (values: string[]) =>
  [...values.reduce((counts, value) => counts.set(value, (counts.get(value) ?? 0) + 1), new Map<string, number>())]
    .sort((a, b) => b[1] - a[1])
    .map(([value, count]) => (count === values.length ? value : `${value} ×${count}`))
    .join(", ");

function printRoomTable() {
  const rows: string[][] = [];
  for (const n of SIZES)
    for (const mode of ["muted", "speaking"])
      for (const server of SERVERS)
        for (const variant of ENGINES.flatMap((engine) =>
          LISTENERS.map((l) => (l === "floor" ? `${engine} floor` : engine)),
        )) {
          const f = roomFigures.get(key(server, variant, n, mode));
          if (!f) continue;
          const joins = joinFigures.get(key(server, variant, n));
          rows.push([
            String(n),
            mode === "muted" ? "everyone muted" : "every other speaks",
            server === "ours" ? "ours" : "LiveKit",
            variant,
            spread(f.cpu),
            spread(f.pss, 0),
            spread(f.ownPss, 0),
            `${spread(f.audioThreads, 0)} / ${spread(f.audioThreadCpu)}`,
            tally(f.contexts),
            spread(f.realtimeSent),
            spread(f.soundCpu),
            spread(f.mediaCpu),
            mode === "muted" ? spread(joins?.click ?? [], 0) : "",
            mode === "muted" ? spread(joins?.connected ?? [], 0) : "",
            mode === "speaking" ? spread(f.jitterMax, 0) : "",
            mode === "speaking" ? `${f.heard.join(" ")} (${spread(f.quietestDb, 0)} dB)` : "",
          ]);
        }
  table(
    [
      `One room of N: the program (listener, muted; a plain window focused; on a sound server of its own) or its`,
      `engine's floor (a bare LiveKit page in the reference program, "floor"), and N-1 Chromium pages.`,
      `Median (min–max) of ${WINDOWS} windows of ${MEASURE_MS / 1000} s in each of ${RUNS} runs; CPU in % of one core.`,
    ],
    [
      "N",
      "players",
      "server",
      "Qt",
      "listener CPU %",
      "PSS MiB",
      "of it anon+shm MiB",
      "audio threads / CPU %",
      "page contexts running",
      "realtime frames sent /s",
      "sound server CPU %",
      "server CPU %",
      "N-th click→tile ms",
      "N-th own room→tile ms",
      "max jitter buffer ms",
      "speakers heard (quietest)",
    ],
    rows,
  );
}

/**
 * Per added player, from the smallest room to the largest: the CPU per speaking player (every other one
 * speaks, so half of the added players are muted), per muted player, and the memory per player; for the
 * program, its floor and what the program has above it.
 */
function printGrowthTable() {
  if (SIZES.length < 2) return;
  const slopes = (server: MediaServerKind, variant: string) => {
    const of = (mode: string, read: (f: RoomFigures) => number[], x: (n: number) => number) =>
      growth(
        SIZES.flatMap((n) => {
          const f = roomFigures.get(key(server, variant, n, mode));
          return f ? [{ players: x(n), values: read(f) }] : [];
        }),
      );
    const players = (n: number) => n;
    return [
      of("speaking", (f) => f.cpu, speakersOf),
      of("muted", (f) => f.cpu, players),
      of("speaking", (f) => f.pss, players),
      of("speaking", (f) => f.ownPss, players),
    ];
  };
  const rows: string[][] = [];
  for (const server of SERVERS)
    for (const engine of ENGINES) {
      const program = slopes(server, engine);
      const listed: Array<[string, number[][]]> = [["program", program]];
      if (LISTENERS.includes("floor")) {
        const floor = slopes(server, `${engine} floor`);
        listed.push(["floor", floor], ["program − floor", program.map((values, i) => above(values, floor[i]))]);
      }
      for (const [listener, figures] of listed)
        rows.push([
          server === "ours" ? "ours" : "LiveKit",
          engine,
          listener,
          ...figures.map((values, i) => spread(values, i < 2 ? 2 : 1)),
        ]);
    }
  table(
    [
      `Growth per added player, N = ${SIZES.join(", ")}: the least-squares slope over the room's size, one per window`,
      `(the same window of each size in one run). Median (min–max) of ${WINDOWS * RUNS} slopes; CPU in % of one core.`,
    ],
    [
      "server",
      "Qt",
      "listener",
      "CPU per speaking player %",
      "CPU per muted player %",
      "PSS per player MiB",
      "anon+shm per player MiB",
    ],
    rows,
  );
}

function printStateTable(figures: Map<Engine, StateFigures>) {
  const all = (read: (f: StateFigures) => number[]) => ENGINES.map((engine) => read(figures.get(engine)!));
  table(
    [
      `A club's worth of state on the program's page: ${MEMBERS} members online, ${ROOMS} rooms with people, ${POSTS} posts;`,
      `bursts of ${BURST} realtime events (member status and room occupancy, half each). Median (min–max) of ${BURSTS * RUNS} bursts.`,
    ],
    ["figure", ...ENGINES.map((engine) => `Qt ${engine}`)],
    [
      ["realtime frames the page received per burst", ...all((f) => f.frames).map((v) => spread(v, 0))],
      ["longest main-thread task ms", ...all((f) => f.longestTask).map((v) => spread(v, 0))],
      ["long tasks per burst", ...all((f) => f.tasks).map((v) => spread(v, 0))],
      ["burst start until settled ms", ...all((f) => f.settled).map((v) => spread(v, 0))],
    ],
  );
}

async function main() {
  const missing = (SERVERS.includes("livekit") ? liveKitMissing() : undefined) ?? (await soundServerMissing());
  if (missing) throw new Error(missing);
  const speech = speechLikeWavFile(30);
  const site = await startStaticServer(STATIC);
  const floorSite = await startFloorSite(FLOOR_STATIC);
  const sites = { client: site.url, floor: floorSite.url };
  const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speech}`]);
  const display = await Display.start({ tray: false });
  // The program's devices, as on a club PC: an output stream of the engine's to a sound server, which its
  // fake devices would replace by a timer of their own.
  const sound = await startSoundServer({ record: false, defaultRate: SOUND_RATE });
  const state = new Map<Engine, StateFigures>(
    ENGINES.map((engine) => [engine, { frames: [], longestTask: [], settled: [], tasks: [] }]),
  );
  try {
    const game = await display.openPlainWindow();
    for (let run = 0; run < RUNS; run++) {
      if (PARTS.includes("room"))
        for (const n of SIZES)
          for (const server of SERVERS)
            for (const engine of ENGINES)
              for (const listener of LISTENERS)
                await roomRun(server, engine, listener, n, browser, sites, display, game, sound);
      if (PARTS.includes("state")) for (const engine of ENGINES) await stateRun(display, engine, state.get(engine)!);
    }
    if (PARTS.includes("room")) {
      printRoomTable();
      printGrowthTable();
    }
    if (PARTS.includes("state")) printStateTable(state);
  } finally {
    await sound.stop();
    await display.stop();
    await browser.close();
    await site.stop();
    await floorSite.stop();
    rmSync(speech, { force: true });
  }
}

await main();
