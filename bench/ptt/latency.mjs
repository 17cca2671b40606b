// Push-to-talk latency through the real program: an XTest key press on a virtual display until the page's
// ptt-press listener runs. Prints the median and the 99th percentile over the presses.
//   node bench/ptt/latency.mjs [presses]
// Needs tests/host-e2e/node_modules (npm ci there). VERIV_HOST_EXECUTABLE and VERIV_XTEST_PRESSES point at
// other builds of the program and the helper.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { Display, Host, Profile, root, sleep } from "../../tests/host-e2e/lib/host.mjs";
import { percentile } from "../lib/stats.mjs";

const presser = process.env.VERIV_XTEST_PRESSES ?? join(root, "build/bench-ptt/xtest_presses");
const presses = Number(process.argv[2] ?? 300);
const debugAddress = "127.0.1.112:9334";

const display = await Display.start({ tray: false });
const profile = await Profile.create();
let host;
try {
  host = await Host.launch(display, profile, { debugAddress });
  await host.evaluate("window.__pttPressTimes = []");
  await host.listen("ptt-press", "() => window.__pttPressTimes.push(performance.timeOrigin + performance.now())");
  const started = await host.invoke("start_ptt_listener", { key: "F9" });
  if (!started.ok) throw new Error(`start_ptt_listener refused: ${started.value}`);
  await sleep(500); // the hook thread selects its events
  // The helper prints each press's wall-clock time in microseconds, one a line.
  const { stdout } = await promisify(execFile)(presser, ["F9", String(presses), "15", "25"], { env: display.env });
  const sent = stdout.trim().split("\n").map((us) => Number(us) / 1000);
  await sleep(500);
  const handled = await host.evaluate("window.__pttPressTimes");
  if (handled.length !== sent.length) throw new Error(`sent ${sent.length} presses, the page handled ${handled.length}`);
  const latencies = handled.map((time, i) => time - sent[i]).sort((a, b) => a - b);
  console.log(`presses: ${latencies.length}`);
  console.log(
    `XTest press -> ptt-press handled in the page: median ${percentile(latencies, 50).toFixed(3)} ms, p99 ${percentile(latencies, 99).toFixed(3)} ms, max ${latencies.at(-1).toFixed(3)} ms`,
  );
} finally {
  await host?.stop();
  await display.stop();
  await profile.remove();
}
