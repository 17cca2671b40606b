// The development club and media servers for the voice browser tests, as child processes on loopback.
import { spawn } from "node:child_process";
import { resolve } from "node:path";

export interface ToolServer {
  stop(): Promise<void>;
  output(): string;
}

function startTool(folder: string, args: string[], ready: string): Promise<ToolServer> {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: resolve(__dirname, "../../tools", folder),
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`${folder} did not start:\n${output}`)), 30000);
    const onExit = (code: number | null) => {
      clearTimeout(timer);
      reject(new Error(`${folder} exited with ${code}:\n${output}`));
    };
    child.stdout.on("data", (chunk: Buffer) => {
      const wasReady = output.includes(ready);
      output += chunk.toString();
      if (wasReady || !output.includes(ready)) return;
      clearTimeout(timer);
      child.off("exit", onExit);
      resolvePromise({
        output: () => output,
        stop: () =>
          new Promise<void>((done) => {
            if (child.exitCode !== null) return done();
            child.once("exit", () => done());
            child.kill("SIGTERM");
          }),
      });
    });
    child.stderr.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", onExit);
  });
}

export const startMediaServer = (host: string, port = 7880) =>
  startTool("media-server", ["--host", host, "--port", String(port)], "listening on");

export const startVoiceClubServer = (host: string, clubName: string, extra: string[] = []) =>
  startTool(
    "club-server",
    ["--host", host, "--port", "3003", "--club-name", clubName, "--media-url", `ws://${host}:7880`, ...extra],
    "listening on",
  );
