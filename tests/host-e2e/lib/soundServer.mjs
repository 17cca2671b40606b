// A private PulseAudio sound server for the tests that listen to where sound goes: two null sinks that a browser
// or the real program lists as two output devices, a silent source for its microphone, on a socket of its own.
// What each sink plays is recorded from its monitor. The browser suites (client/e2e) use it too.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** The output devices, by sink name, with the label a device list shows for each. */
export const SINKS = Object.freeze({ headset: "Headset", speakers: "Speakers" });

const RATE = 48000;

/** Why the sound server cannot run here, or null when it can. */
export function soundServerMissing() {
  for (const tool of ["pulseaudio", "parec", "pactl"]) {
    if (spawnSync(tool, ["--version"]).status !== 0)
      return `${tool} is not installed (Debian: pulseaudio, pulseaudio-utils; scripts/setup.sh test installs them)`;
  }
  return null;
}

function record(sink, env) {
  const child = spawn(
    "parec",
    [`--device=${sink}.monitor`, "--raw", "--format=s16le", `--rate=${RATE}`, "--channels=1", "--latency-msec=20"],
    { env, stdio: ["ignore", "pipe", "inherit"] },
  );
  const chunks = [];
  let bytes = 0;
  child.stdout.on("data", (chunk) => {
    chunks.push(chunk);
    bytes += chunk.length;
  });
  return {
    child,
    recording: {
      mark: () => Math.floor(bytes / 2),
      levelSince(from) {
        const all = Buffer.concat(chunks);
        let sum = 0;
        let peak = 0;
        const end = Math.floor(all.length / 2);
        for (let i = from; i < end; i += 1) {
          const value = all.readInt16LE(i * 2) / 32768;
          sum += value * value;
          peak = Math.max(peak, Math.abs(value));
        }
        const samples = Math.max(0, end - from);
        return { rms: samples ? Math.sqrt(sum / samples) : 0, peak, energy: sum, samples };
      },
    },
  };
}

const ended = (child) =>
  new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", () => done());
    child.kill("SIGTERM");
  });

/** Starts the server in a fresh folder and records both sinks; `stop()` ends it and removes the folder. */
export async function startSoundServer() {
  const dir = mkdtempSync(join(tmpdir(), "veriv-sound-"));
  const socket = join(dir, "native");
  writeFileSync(
    join(dir, "server.pa"),
    [
      "load-module module-null-source source_name=microphone description=Microphone",
      ...Object.entries(SINKS).map(
        ([name, label]) =>
          `load-module module-null-sink sink_name=${name} rate=${RATE} sink_properties=device.description=${label}`,
      ),
      "set-default-sink speakers",
      "set-default-source microphone",
      `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ].join("\n") + "\n",
  );
  const serverEnv = {
    ...process.env,
    HOME: dir,
    PULSE_RUNTIME_PATH: join(dir, "run"),
    PULSE_STATE_PATH: join(dir, "state"),
  };
  const daemon = spawn(
    "pulseaudio",
    [
      "-n",
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--log-target=stderr",
      "-F",
      join(dir, "server.pa"),
    ],
    { env: serverEnv, stdio: ["ignore", "ignore", "pipe"] },
  );
  let log = "";
  daemon.stderr.on("data", (chunk) => (log += chunk.toString()));
  for (let waited = 0; !existsSync(socket); waited += 50) {
    if (daemon.exitCode !== null || waited > 10000) {
      await ended(daemon);
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`the sound server did not start:\n${log}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const env = { PULSE_SERVER: `unix:${socket}` };
  const clientEnv = { ...process.env, ...env };
  const recorders = { headset: record("headset", clientEnv), speakers: record("speakers", clientEnv) };
  const pactl = (...args) => spawnSync("pactl", args, { env: clientEnv, encoding: "utf8" }).stdout;
  return {
    env,
    recordings: { headset: recorders.headset.recording, speakers: recorders.speakers.recording },
    streams() {
      const names = new Map(
        pactl("list", "short", "sinks")
          .trim()
          .split("\n")
          .map((line) => line.split("\t").slice(0, 2)),
      );
      return pactl("list", "sink-inputs")
        .split(/^Sink Input #/m)
        .slice(1)
        .map((block) => ({
          sink: names.get(block.match(/^\s*Sink: (\d+)/m)?.[1] ?? "") ?? null,
          corked: /^\s*Corked: yes/m.test(block),
        }));
    },
    async stop() {
      await Promise.all([recorders.headset.child, recorders.speakers.child].map(ended));
      await ended(daemon);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
