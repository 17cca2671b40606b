// A private PulseAudio daemon for the benchmarks: a sound path as on a player's PC, with nothing of the
// machine's own. A null sink stands for the speakers and a null source for a microphone in a quiet room,
// both at 48 kHz (the rate of common USB headsets and onboard codecs); a second null sink carries a
// speech-like file, and its monitor is the microphone of a player who talks.
import { spawn, execFile } from "node:child_process";
import { mkdtemp, rm, writeFile, chmod, mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const DEVICE_RATE = 48000;
/** Source names: the quiet microphone, and the one that hears the speech file. */
export const QUIET_SOURCE = "microphone";
export const SPEECH_SOURCE = "speech.monitor";

/** Why the sound path cannot be measured here, or null when PulseAudio is installed. */
export async function soundServerMissing() {
  for (const tool of ["pulseaudio", "pactl", "paplay"]) {
    try {
      await run("which", [tool]);
    } catch {
      return `${tool} is not installed (apt-get install pulseaudio pulseaudio-utils)`;
    }
  }
  return null;
}

/** PulseAudio's own default rate, which clients such as the web engine open their streams at. */
export const PULSEAUDIO_DEFAULT_RATE = 44100;

/**
 * Starts a daemon of its own in a private folder; `env` is what a program started on it needs
 * (PULSE_SERVER, and a runtime folder that keeps it from the machine's own daemon). `defaultRate` is the
 * rate the daemon offers its clients: PulseAudio's 44.1 kHz unless told, 48 kHz as PipeWire offers.
 */
export async function startSoundServer({ defaultRate = PULSEAUDIO_DEFAULT_RATE } = {}) {
  const dir = await mkdtemp(join(tmpdir(), "veriv-sound-"));
  const runtime = join(dir, "runtime");
  await mkdir(runtime);
  await chmod(runtime, 0o700);
  await mkdir(join(dir, "pulse"));
  await writeFile(join(dir, "pulse", "daemon.conf"), `default-sample-rate = ${defaultRate}\n`);
  const socket = join(runtime, "native");
  const script = [
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    `load-module module-null-sink sink_name=speakers rate=${DEVICE_RATE} channels=2`,
    `load-module module-null-source source_name=${QUIET_SOURCE} rate=${DEVICE_RATE} channels=1`,
    `load-module module-null-sink sink_name=speech rate=${DEVICE_RATE} channels=1`,
    "set-default-sink speakers",
    `set-default-source ${QUIET_SOURCE}`,
  ].join("\n");
  await writeFile(join(dir, "default.pa"), `${script}\n`);
  const env = {
    ...process.env,
    PULSE_SERVER: `unix:${socket}`,
    XDG_RUNTIME_DIR: runtime,
    HOME: dir,
    XDG_CONFIG_HOME: dir,
  };
  let output = "";
  // No real-time scheduling and no idle exit: the daemon's CPU is what is measured, it must not end.
  const daemon = spawn(
    "pulseaudio",
    [
      "-n",
      "-F",
      join(dir, "default.pa"),
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--system=false",
      "--realtime=false",
      "--high-priority=false",
      "--log-target=stderr",
    ],
    { env, stdio: ["ignore", "ignore", "pipe"] },
  );
  daemon.stderr.on("data", (chunk) => (output += chunk));
  const pactl = (...args) => run("pactl", args, { env });
  for (let waited = 0; ; waited += 100) {
    if (daemon.exitCode !== null) throw new Error(`pulseaudio ended:\n${output}`);
    try {
      await pactl("info");
      break;
    } catch (error) {
      if (waited > 10000) throw new Error(`pulseaudio did not answer: ${error.message}\n${output}`);
      await sleep(100);
    }
  }

  let player = null;
  let speaking = false;
  /** Plays the file into the speech sink again and again while `speaking`. */
  const playLoop = (file) => {
    player = spawn("paplay", ["--device=speech", file], { env, stdio: "ignore" });
    player.once("exit", () => {
      player = null;
      if (speaking) playLoop(file);
    });
  };

  return {
    pid: daemon.pid,
    env,
    /** The default source programs capture from: the quiet microphone, or the one that hears `file`. */
    async speak(file) {
      if (file && !speaking) {
        speaking = true;
        playLoop(file);
      } else if (!file && speaking) {
        speaking = false;
        player?.kill();
      }
      await pactl("set-default-source", file ? SPEECH_SOURCE : QUIET_SOURCE);
    },
    /**
     * The streams the daemon serves now, by direction, as "application rate": the sound server resamples
     * every one whose rate is not the devices'.
     */
    async streams() {
      const list = async (kind) => {
        const { stdout } = await pactl("list", kind);
        return stdout
          .split(/\n(?=\S)/)
          .filter((block) => block.trim())
          .map((block) => {
            const rate = /Sample Specification:.* (\d+)Hz/.exec(block)?.[1] ?? "?";
            const application = /application\.name = "([^"]*)"/.exec(block)?.[1] ?? "?";
            return `${application} ${rate}`;
          });
      };
      return { playback: await list("sink-inputs"), capture: await list("source-outputs") };
    },
    async stop() {
      speaking = false;
      player?.kill();
      if (daemon.exitCode === null) {
        const ended = new Promise((resolve) => daemon.once("exit", resolve));
        daemon.kill("SIGTERM");
        await ended;
      }
      await rm(dir, { recursive: true, force: true });
    },
  };
}
