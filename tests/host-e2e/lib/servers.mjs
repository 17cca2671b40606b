// The development club server (tools/club-server) and a media server as child processes on loopback, for tests
// that need a club or a voice room: ours (tools/media-server) or the real LiveKit server (tools/livekit).
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { join } from "node:path";
import { liveKitMissing, startLiveKit } from "../../../tools/livekit/livekit.mjs";
import { root } from "./host.mjs";

/**
 * Starts `node --import tsx src/main.ts ...args` in a tool's folder and resolves once it prints "listening on".
 * Answers {output(), stop(), kill()}: kill ends it at once (SIGKILL), as a crash would.
 */
function startTool(folder, args, env = {}) {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: join(root, "tools", folder),
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const exited = new Promise((resolveExit) => child.once("exit", resolveExit));
  const server = {
    output: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
    },
  };
  return new Promise((resolveStart, reject) => {
    const timer = setTimeout(async () => {
      await server.stop();
      reject(new Error(`${folder} did not start within 30 s:\n${output}`));
    }, 30000);
    child.stdout.on("data", (chunk) => {
      output += chunk;
      if (output.includes("listening on")) {
        clearTimeout(timer);
        resolveStart(server);
      }
    });
    child.stderr.on("data", (chunk) => (output += chunk));
    exited.then((code) => {
      clearTimeout(timer);
      reject(new Error(`${folder} exited with ${code}:\n${output}`));
    });
  });
}

/** The development LiveKit server on `address`:`port`. */
export const startMediaServer = (address, { port = 7880 } = {}) =>
  startTool("media-server", ["--host", address, "--port", String(port)]);

/**
 * The development club server on `address`:`port`; `mediaUrl` names the media server it hands to clients,
 * `args` are further flags (`--request-log on`, `--machines FILE`), `env` further environment (the media
 * server's key pair).
 */
export const startClubServer = (address, { clubName, port = 3003, mediaUrl, args = [], env = {} }) =>
  startTool(
    "club-server",
    [
      ...["--host", address, "--port", String(port), "--club-name", clubName],
      ...(mediaUrl ? ["--media-url", mediaUrl] : []),
      ...args,
    ],
    env,
  );

/** The real server's key pair for this run, handed to the club server through its environment. */
const liveKitKeys = { apiKey: "veriv-tests", apiSecret: randomBytes(24).toString("hex") };
const liveKitMissingHere = liveKitMissing();

/**
 * The media servers the voice suites run on, one `describe` each: `start(address)` starts it with signalling on
 * port 7880, `clubEnv` is what the club server needs to pair with it, `joined` what its log says once a
 * participant is in a room, `skip` why it cannot run here (never under CI, which must run it: there the start
 * fails with that reason).
 */
export const mediaServers = [
  {
    title: "our media server",
    start: (address) => startMediaServer(address),
    clubEnv: {},
    joined: / joined$/m,
    skip: false,
  },
  {
    title: "the real LiveKit server",
    start: (address) => startLiveKit({ host: address, ...liveKitKeys }),
    clubEnv: { LIVEKIT_API_KEY: liveKitKeys.apiKey, LIVEKIT_API_SECRET: liveKitKeys.apiSecret },
    joined: /participant active/,
    skip: process.env.CI === "true" ? false : (liveKitMissingHere ?? false),
  },
];
