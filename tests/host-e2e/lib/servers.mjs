// The development club and media servers (tools/club-server, tools/media-server) as child processes on
// loopback, for tests that need a club or a voice room.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { root } from "./host.mjs";

/**
 * Starts `node --import tsx src/main.ts ...args` in a tool's folder and resolves once it prints "listening on".
 * Answers {output(), stop(), kill()}: kill ends it at once (SIGKILL), as a crash would.
 */
function startTool(folder, args) {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: join(root, "tools", folder),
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
 * `args` are further flags (`--request-log on`, `--machines FILE`).
 */
export const startClubServer = (address, { clubName, port = 3003, mediaUrl, args = [] }) =>
  startTool("club-server", [
    ...["--host", address, "--port", String(port), "--club-name", clubName],
    ...(mediaUrl ? ["--media-url", mediaUrl] : []),
    ...args,
  ]);
