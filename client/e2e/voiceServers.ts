// The development club server and a media server for the voice browser tests and benchmarks (child processes
// on loopback), Chromium with WebRTC on loopback, and a signed-in page. The media server is ours
// (tools/media-server) or, with VERIV_MEDIA_SERVER=livekit, the real LiveKit server (tools/livekit).
import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { liveKitMissing, startLiveKit } from "../../tools/livekit/livekit.mjs";
import { wavBytes } from "../../tests/host-e2e/lib/wav.mjs";
import { CHROMIUM_FLAGS, newContext, WEBRTC_FLAGS } from "./browser";

export interface ToolServer {
  /** The process id (for the benchmarks' CPU figures). */
  pid(): number | undefined;
  stop(): Promise<void>;
  output(): string;
  /** Ends the process at once (SIGKILL), as a crash or a pulled plug would: nothing is closed cleanly. */
  kill(): Promise<void>;
  /** Freezes (SIGSTOP) or thaws (SIGCONT) the process: its sockets stay open and nothing answers. */
  freeze(): void;
  thaw(): void;
  /** Starts the process anew with the same arguments, on the same address, with none of the old state. */
  restart(): Promise<void>;
}

interface Running {
  child: ChildProcess;
  output: () => string;
}

/** Spawns a tool and waits until its output says `ready`. */
function spawnTool(folder: string, args: string[], ready: string, env?: NodeJS.ProcessEnv): Promise<Running> {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: resolve(__dirname, "../../tools", folder),
    env: env && { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`${folder} did not start:\n${output}`)), 30000);
    const onExit = (code: number | null) => {
      clearTimeout(timer);
      reject(new Error(`${folder} exited with ${code}:\n${output}`));
    };
    child.stdout!.on("data", (chunk: Buffer) => {
      const wasReady = output.includes(ready);
      output += chunk.toString();
      if (wasReady || !output.includes(ready)) return;
      clearTimeout(timer);
      child.off("exit", onExit);
      resolvePromise({ child, output: () => output });
    });
    child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", onExit);
  });
}

/** Sends `signal` and waits for the exit; a frozen process is thawed so that it can act on it. */
const ended = (child: ChildProcess, signal: NodeJS.Signals) =>
  new Promise<void>((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", () => done());
    child.kill(signal);
    child.kill("SIGCONT");
  });

async function startTool(folder: string, args: string[], ready: string, env?: NodeJS.ProcessEnv): Promise<ToolServer> {
  let current = await spawnTool(folder, args, ready, env);
  let earlier = "";
  return {
    pid: () => current.child.pid,
    output: () => earlier + current.output(),
    stop: () => ended(current.child, "SIGTERM"),
    kill: () => ended(current.child, "SIGKILL"),
    freeze: () => void current.child.kill("SIGSTOP"),
    thaw: () => void current.child.kill("SIGCONT"),
    async restart() {
      await ended(current.child, "SIGTERM");
      earlier += current.output();
      current = await spawnTool(folder, args, ready, env);
    },
  };
}

export type MediaServerKind = "ours" | "livekit";
/** Which media server the voice suites run on. */
export const mediaServerKind: MediaServerKind = process.env.VERIV_MEDIA_SERVER === "livekit" ? "livekit" : "ours";
/** Why the suites cannot run on the chosen media server here, or undefined. */
export const mediaServerMissing = mediaServerKind === "livekit" ? liveKitMissing() : undefined;

/** The real server's key pair for this run, handed to the club servers through their environment. */
const liveKitCredentials = { apiKey: "veriv-tests", apiSecret: randomBytes(24).toString("hex") };

/** The media server of the club at `host` (WebSocket signalling on `port`); the benchmarks choose the kind. */
export const startMediaServer = (host: string, port = 7880, kind = mediaServerKind): Promise<ToolServer> =>
  kind === "livekit"
    ? startLiveKit({ host, port, ...liveKitCredentials })
    : startTool("media-server", ["--host", host, "--port", String(port)], "listening on");

export const startVoiceClubServer = (host: string, clubName: string, extra: string[] = [], kind = mediaServerKind) =>
  startTool(
    "club-server",
    ["--host", host, "--port", "3003", "--club-name", clubName, "--media-url", `ws://${host}:7880`, ...extra],
    "listening on",
    kind === "livekit"
      ? { LIVEKIT_API_KEY: liveKitCredentials.apiKey, LIVEKIT_API_SECRET: liveKitCredentials.apiSecret }
      : undefined,
  );

/** Chromium with a fake microphone and WebRTC on loopback; extra flags for the benchmarks. */
export const launchVoiceBrowser = (extra: string[] = []): Promise<Browser> =>
  chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [...CHROMIUM_FLAGS, ...WEBRTC_FLAGS, ...extra],
    headless: true,
  });

/**
 * A fresh profile that finds the club server at `address` and signs in as `nickname`; `initScript`
 * runs in every document before the client's scripts, `prepare` on the page before it loads (routes).
 */
export async function signedIn(
  browser: Browser,
  siteUrl: string,
  address: string,
  nickname: string,
  initScript?: () => void,
  prepare?: (page: Page) => Promise<void>,
): Promise<Page> {
  const context = await newContext(browser, { discovery: { localAddress: address, prefixes: [] } });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  await prepare?.(page);
  page.on("pageerror", (error) => console.error(`[${nickname}] page error:`, error));
  await page.goto(siteUrl);
  await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).click();
  await page.getByPlaceholder("Никнейм").fill(nickname);
  await page.getByRole("button", { name: "Войти" }).click();
  await page.locator(".header-username", { hasText: nickname }).waitFor();
  return page;
}

/** A mono 16-bit WAV file in the temporary folder, sample by sample, for `--use-file-for-fake-audio-capture`. */
export function wavFile(name: string, seconds: number, sample: (t: number) => number, sampleRate = 48000): string {
  const path = join(tmpdir(), `veriv-${name}-${process.pid}.wav`);
  writeFileSync(path, wavBytes(seconds, sample, sampleRate));
  return path;
}

/** Syllables of 300 ms with 80 ms pauses: a harmonic tone whose pitch glides from 120 to 220 Hz, enveloped. */
export function speechLike(t: number): number {
  const syllable = 0.3;
  const within = t % 0.38;
  if (within >= syllable) return 0;
  // The phase of a pitch rising linearly within the syllable: the integral of 120 + 100 * x / syllable.
  const phase = 2 * Math.PI * (120 * within + (50 * within * within) / syllable);
  const envelope = Math.sin((Math.PI * within) / syllable);
  let value = 0;
  for (let k = 1; k <= 10; k += 1) value += Math.sin(k * phase) / k;
  return value * envelope * 0.35;
}

/**
 * A voice-like signal as a WAV file. Chromium's built-in fake microphone only beeps briefly, and a steady
 * tone is taken away by noise suppression, so neither reaches a server's speaker detection.
 */
export const speechLikeWavFile = (seconds = 6): string => wavFile("voice-speech", seconds, speechLike);

/**
 * Peak deviation from silence (0…128) of a remote audio element's stream over `ms`, through an AnalyserNode:
 * the element with the id `elementId`, else the page's first remote audio element. -1 without a stream.
 */
export function audioPeak(page: Page, elementId?: string, ms = 1500): Promise<number> {
  return page.evaluate(
    async ({ elementId, ms }) => {
      const element = elementId
        ? document.getElementById(elementId)
        : document.querySelector<HTMLAudioElement>("audio[id^='audio-']");
      const stream = (element as HTMLAudioElement | null)?.srcObject as MediaStream | null;
      if (!stream) return -1;
      const context = new AudioContext();
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(stream).connect(analyser);
      const samples = new Uint8Array(analyser.fftSize);
      let peak = 0;
      for (const end = performance.now() + ms; performance.now() < end;) {
        analyser.getByteTimeDomainData(samples);
        for (const sample of samples) peak = Math.max(peak, Math.abs(sample - 128));
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      await context.close();
      return peak;
    },
    { elementId, ms },
  );
}
