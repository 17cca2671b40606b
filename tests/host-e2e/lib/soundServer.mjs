// A private PulseAudio sound server, on a socket and in a folder of its own, with nothing of the machine's
// sound: a silent source for the microphone and two null sinks that a browser or the real program lists as
// two output devices, all at 48 kHz (the rate of common USB headsets and onboard codecs). The suites that
// listen to where sound goes record each sink's monitor; the idle benchmark measures the server's CPU beside
// the program's and plays a speech-like file into a third sink, whose monitor is the microphone of a player
// who talks. The browser suites (client/e2e) and the benchmarks (bench/) use it too.
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** The output devices, by sink name, with the label a device list shows for each. */
export const SINKS = Object.freeze({ headset: "Headset", speakers: "Speakers" });

/** The devices' rate. */
export const DEVICE_RATE = 48000;
/** PulseAudio's own default rate, which clients such as the web engine open their streams at. */
export const PULSEAUDIO_DEFAULT_RATE = 44100;
/** Source names: the quiet microphone, and the one that hears the speech file. */
export const QUIET_SOURCE = "microphone";
const SPEECH_SINK = "speech";
export const SPEECH_SOURCE = `${SPEECH_SINK}.monitor`;

/** Why the sound server cannot run here, or null when it can. */
export function soundServerMissing() {
  for (const tool of ["pulseaudio", "parec", "pactl", "paplay"]) {
    if (spawnSync(tool, ["--version"]).status !== 0)
      return `${tool} is not installed (Debian: pulseaudio, pulseaudio-utils; scripts/setup.sh test installs them)`;
  }
  return null;
}

function record(sink, env) {
  const child = spawn(
    "parec",
    [
      `--device=${sink}.monitor`,
      "--raw",
      "--format=s16le",
      `--rate=${DEVICE_RATE}`,
      "--channels=1",
      "--latency-msec=20",
    ],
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

/** The blocks of a `pactl list` answer, one per stream. */
const blocks = (text) => text.split(/\n(?=\S)/).filter((block) => block.trim());

/**
 * Starts the server in a fresh folder; `stop()` ends it and removes the folder.
 *   record: records both sinks' monitors (the suites that listen); off where the server's CPU is measured,
 *     since the recorders are streams it would serve too;
 *   speech: adds the sink whose monitor hears the speech file, and `speak()`;
 *   defaultRate: the rate the server offers its clients: PulseAudio's 44.1 kHz unless told, 48 kHz as
 *     PipeWire offers it.
 */
export async function startSoundServer({ record: recorded = true, speech = false, defaultRate } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "veriv-sound-"));
  const runtime = join(dir, "runtime");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  mkdirSync(join(dir, "pulse"));
  writeFileSync(join(dir, "pulse", "daemon.conf"), `default-sample-rate = ${defaultRate ?? PULSEAUDIO_DEFAULT_RATE}\n`);
  const socket = join(runtime, "native");
  writeFileSync(
    join(dir, "server.pa"),
    [
      `load-module module-null-source source_name=${QUIET_SOURCE} rate=${DEVICE_RATE} channels=1 description=Microphone`,
      ...Object.entries(SINKS).map(
        ([name, label]) =>
          `load-module module-null-sink sink_name=${name} rate=${DEVICE_RATE} sink_properties=device.description=${label}`,
      ),
      ...(speech ? [`load-module module-null-sink sink_name=${SPEECH_SINK} rate=${DEVICE_RATE} channels=1`] : []),
      "set-default-sink speakers",
      `set-default-source ${QUIET_SOURCE}`,
      `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ].join("\n") + "\n",
  );
  const serverEnv = {
    ...process.env,
    HOME: dir,
    XDG_CONFIG_HOME: dir,
    XDG_RUNTIME_DIR: runtime,
    PULSE_RUNTIME_PATH: join(dir, "run"),
    PULSE_STATE_PATH: join(dir, "state"),
  };
  // No real-time scheduling and no idle exit: the server's CPU may be measured, and it must not end.
  const daemon = spawn(
    "pulseaudio",
    [
      "-n",
      "-F",
      join(dir, "server.pa"),
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--system=false",
      "--realtime=false",
      "--high-priority=false",
      "--log-target=stderr",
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
  const recorders = recorded
    ? { headset: record("headset", clientEnv), speakers: record("speakers", clientEnv) }
    : null;
  const pactl = (...args) => {
    const { stdout, status, stderr } = spawnSync("pactl", args, { env: clientEnv, encoding: "utf8" });
    if (status !== 0) throw new Error(`pactl ${args.join(" ")}: ${stderr}`);
    return stdout;
  };

  let player = null;
  /** The file the speech sink hears, or null. */
  let playing = null;
  /**
   * Plays the file into the speech sink again and again while it is the one playing. A player that was
   * stopped, or whose file another took the place of, ends without starting again: its exit may come after
   * the next file's player has started.
   */
  const playLoop = (file) => {
    const child = spawn("paplay", [`--device=${SPEECH_SINK}`, file], { env: clientEnv, stdio: "ignore" });
    player = child;
    child.once("exit", () => {
      if (player !== child) return;
      player = null;
      if (playing === file) playLoop(file);
    });
  };
  const stopPlaying = () => {
    playing = null;
    const previous = player;
    player = null;
    previous?.kill();
  };

  return {
    pid: daemon.pid,
    env,
    recordings: recorders && { headset: recorders.headset.recording, speakers: recorders.speakers.recording },
    /** The default source programs capture from: the quiet microphone, or the one that hears `file`. */
    speak(file) {
      if (!speech) throw new Error("the sound server was started without its speech sink");
      if (file !== playing) {
        stopPlaying();
        if (file) {
          playing = file;
          playLoop(file);
        }
      }
      pactl("set-default-source", file ? SPEECH_SOURCE : QUIET_SOURCE);
    },
    /** What the server's clients play now: each stream's sink, whether it is corked (paused), its rate. */
    streams() {
      const names = new Map(
        pactl("list", "short", "sinks")
          .trim()
          .split("\n")
          .map((line) => line.split("\t").slice(0, 2)),
      );
      return blocks(pactl("list", "sink-inputs")).map((block) => ({
        sink: names.get(block.match(/^\s*Sink: (\d+)/m)?.[1] ?? "") ?? null,
        corked: /^\s*Corked: yes/m.test(block),
        ...streamOf(block),
      }));
    },
    /** What the server's clients capture now, with the same description. */
    captures: () => blocks(pactl("list", "source-outputs")).map(streamOf),
    async stop() {
      stopPlaying();
      await Promise.all(Object.values(recorders ?? {}).map(({ child }) => ended(child)));
      await ended(daemon);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** A stream's application and rate: the server resamples every one whose rate is not the devices'. */
const streamOf = (block) => ({
  application: /application\.name = "([^"]*)"/.exec(block)?.[1] ?? "?",
  rate: Number(/Sample Specification:.* (\d+)Hz/.exec(block)?.[1] ?? NaN),
});
