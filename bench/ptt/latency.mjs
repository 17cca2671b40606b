// Push-to-talk latency through the real program: an XTest key press on a virtual display until the page's
// ptt-press listener runs. Prints the median and the 99th percentile over the presses.
//   node --experimental-websocket bench/ptt/latency.mjs [presses]
// VERIV_HOST_EXECUTABLE and VERIV_XTEST_PRESSES point at other builds of the program and the helper.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, chmodSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname ?? new URL(".", import.meta.url).pathname, "../..");
const program = process.env.VERIV_HOST_EXECUTABLE ?? join(root, "build/velmora-vede-veriv");
const presser = process.env.VERIV_XTEST_PRESSES ?? join(root, "build/bench-ptt/xtest_presses");
const presses = Number(process.argv[2] ?? 300);
const debugAddress = "127.0.1.112:9334";

const delay = (ms) => new Promise((done) => setTimeout(done, ms));
const stopChild = (child) =>
  new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", done);
    child.kill("SIGTERM");
  });

function startXvfb() {
  const child = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  return new Promise((done, fail) => {
    child.stdout.once("data", (chunk) => done({ child, display: ":" + chunk.toString().trim() }));
    child.once("exit", (code) => fail(new Error("Xvfb exited with " + code)));
  });
}

async function connectPage(urlSuffix) {
  for (let attempt = 0; attempt < 80; attempt++) {
    try {
      const targets = await (await fetch(`http://${debugAddress}/json`)).json();
      const target = targets.find((t) => t.url.endsWith(urlSuffix));
      if (target) {
        const socket = new WebSocket(target.webSocketDebuggerUrl);
        await new Promise((done, fail) => {
          socket.onopen = done;
          socket.onerror = fail;
        });
        let nextId = 1;
        const waiting = new Map();
        socket.onmessage = (message) => {
          const reply = JSON.parse(message.data);
          waiting.get(reply.id)?.(reply);
          waiting.delete(reply.id);
        };
        return {
          async evaluate(expression) {
            const id = nextId++;
            socket.send(JSON.stringify({ id, method: "Runtime.evaluate", params: { expression, awaitPromise: true, returnByValue: true } }));
            const reply = await new Promise((done) => waiting.set(id, done));
            if (reply.result?.exceptionDetails) throw new Error(JSON.stringify(reply.result.exceptionDetails));
            return reply.result?.result?.value;
          },
          close: () => socket.close(),
        };
      }
    } catch {
      // Not listening yet.
    }
    await delay(250);
  }
  throw new Error("the program's page did not appear at " + debugAddress);
}

function run(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  return new Promise((done, fail) =>
    child.once("exit", (code) => (code === 0 ? done(output) : fail(new Error(command + " exited with " + code)))),
  );
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

const xvfb = await startXvfb();
const folder = mkdtempSync(join(tmpdir(), "veriv-ptt-bench-"));
const dirs = ["home", "data", "config", "run"].map((name) => join(folder, name));
dirs.forEach((dir) => mkdirSync(dir));
chmodSync(dirs[3], 0o700);
const env = { ...process.env, DISPLAY: xvfb.display };
const host = spawn(program, [], {
  env: {
    ...env,
    HOME: dirs[0],
    XDG_DATA_HOME: dirs[1],
    XDG_CONFIG_HOME: dirs[2],
    XDG_RUNTIME_DIR: dirs[3],
    QTWEBENGINE_DISABLE_SANDBOX: "1",
    QTWEBENGINE_REMOTE_DEBUGGING: debugAddress,
  },
  stdio: "ignore",
});
let page;
try {
  page = await connectPage("/index.html");
  await page.evaluate(`(async () => {
    const bridge = window.__VERIV__;
    window.__pttPressTimes = [];
    await bridge.invoke("plugin:event|listen", {
      event: "ptt-press",
      target: { kind: "Any" },
      handler: bridge.callback(() => window.__pttPressTimes.push(performance.timeOrigin + performance.now())),
    });
    return bridge.invoke("start_ptt_listener", { key: "F9" });
  })()`);
  await delay(500); // the hook thread selects its events
  const sent = (await run(presser, ["F9", String(presses), "15", "25"], env)).trim().split("\n").map((us) => Number(us) / 1000);
  await delay(500);
  const handled = await page.evaluate("window.__pttPressTimes");
  if (handled.length !== sent.length) throw new Error(`sent ${sent.length} presses, the page handled ${handled.length}`);
  const latencies = handled.map((time, i) => time - sent[i]).sort((a, b) => a - b);
  console.log(`presses: ${latencies.length}`);
  console.log(`XTest press -> ptt-press handled in the page: median ${percentile(latencies, 50).toFixed(3)} ms, p99 ${percentile(latencies, 99).toFixed(3)} ms, max ${latencies.at(-1).toFixed(3)} ms`);
} finally {
  page?.close();
  await stopChild(host);
  await stopChild(xvfb.child);
  rmSync(folder, { recursive: true, force: true });
}
