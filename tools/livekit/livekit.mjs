// The real LiveKit server (the pinned release that scripts/setup.sh installs into build-livekit/) as a child
// process on loopback, with livekit.yaml and a key file of its own. Used by the browser and host suites, the
// benchmarks and scripts/run.sh.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");

/** The release scripts/setup.sh installs, as `go install` names it ("v1.13.5"). */
export const liveKitRelease = () => readFileSync(join(here, "RELEASE"), "utf8").trim();

export const liveKitBinary = join(root, "build-livekit", "bin", "livekit-server");
/** Written by the installer next to the binary: the release it was built from. */
const installedStamp = join(root, "build-livekit", "bin", "release");

/** Why the real server cannot run here, or undefined when it can. */
export function liveKitMissing() {
  const how =
    "run scripts/setup.sh test where Go 1.26 or newer is installed (an official Go release or a distribution's package of that version)";
  if (!existsSync(liveKitBinary)) return `the real LiveKit server is not installed: ${how}`;
  const installed = existsSync(installedStamp) ? readFileSync(installedStamp, "utf8").trim() : "unknown";
  if (installed !== liveKitRelease())
    return `the installed LiveKit server is ${installed}, not the pinned ${liveKitRelease()}: ${how}`;
  return undefined;
}

/**
 * A UDP port for the media of a server whose signalling listens on `host`: all media goes to 127.0.0.1
 * (livekit.yaml says why), so servers on different loopback addresses need ports of their own.
 */
export function udpPortFor(host) {
  const [, , b, c] = host.split(".").map(Number);
  return 20000 + ((b * 256 + c) % 10000);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** Polls the server's health answer ("OK" on GET /) until it gives one or the process ends. */
async function untilAnswering(url, child, output, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (child.exitCode !== null || child.signalCode !== null)
      throw new Error(`livekit-server exited with ${child.exitCode ?? child.signalCode}:\n${output()}`);
    try {
      const answer = await fetch(url, { signal: AbortSignal.timeout(1000) });
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`livekit-server did not answer on ${url} within ${timeoutMs} ms:\n${output()}`);
}

/** Ends the process: the first signal drains (it waits for every participant to leave), the second forces. */
function ended(child, signal) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const force = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(force);
      done();
    });
    child.kill("SIGCONT");
    child.kill(signal);
    if (signal !== "SIGKILL") setTimeout(() => child.kill(signal), 50);
  });
}

/**
 * Starts the real server with signalling on ws://host:port and media on 127.0.0.1:udpPort. The API key and
 * secret go into a file only the user may read. Answers {url, pid(), output(), stop(), kill(), freeze(),
 * thaw(), restart()}: kill ends it at once (SIGKILL), freeze and thaw stop and continue it (SIGSTOP, SIGCONT),
 * restart starts it anew with the same settings and none of the old state.
 */
export async function startLiveKit({ host, port = 7880, udpPort = udpPortFor(host), apiKey, apiSecret }) {
  const missing = liveKitMissing();
  if (missing) throw new Error(missing);
  const folder = mkdtempSync(join(tmpdir(), "veriv-livekit-"));
  const keyFile = join(folder, "keys.yaml");
  writeFileSync(keyFile, `${JSON.stringify(apiKey)}: ${JSON.stringify(apiSecret)}\n`, { mode: 0o600 });
  const args = [
    ...["--config", join(here, "livekit.yaml"), "--key-file", keyFile],
    ...["--bind", host, "--port", String(port), "--udp-port", String(udpPort)],
  ];
  const url = `ws://${host}:${port}`;
  let earlier = "";
  let child;
  let output = "";

  const launch = async () => {
    output = "";
    // Only what it needs from the environment: its flags also read LIVEKIT_* variables.
    child = spawn(liveKitBinary, args, {
      env: { PATH: process.env.PATH ?? "/usr/bin:/bin", HOME: folder },
      stdio: ["ignore", "pipe", "pipe"],
    });
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    try {
      await untilAnswering(`http://${host}:${port}/`, child, () => output);
    } catch (error) {
      await ended(child, "SIGKILL");
      throw error;
    }
  };
  try {
    await launch();
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }

  return {
    url,
    pid: () => child.pid,
    output: () => earlier + output,
    async stop() {
      await ended(child, "SIGINT");
      rmSync(folder, { recursive: true, force: true });
    },
    async kill() {
      await ended(child, "SIGKILL");
    },
    freeze: () => void child.kill("SIGSTOP"),
    thaw: () => void child.kill("SIGCONT"),
    async restart() {
      await ended(child, "SIGINT");
      earlier += output;
      await launch();
    },
  };
}
