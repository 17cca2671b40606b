// Push-to-talk latency through the real program: an XTest key press on a virtual display until the page's
// ptt-press listener runs. As in a club: provisioned for a development club server on loopback and signed
// in, measured with the program's window focused and with a plain X window focused (it stands in for the
// game, which has the focus while a player talks). Prints the median, the 99th percentile and the maximum
// of each condition.
//   node bench/ptt/latency.mjs [presses]
// Needs tests/host-e2e/node_modules (npm ci there). VERIV_HOST_EXECUTABLE (or VERIV_BUILD_DIR) and
// VERIV_XTEST_PRESSES point at other builds of the program and the helper.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { Display, Host, Profile, root, sleep } from "../../tests/host-e2e/lib/host.mjs";
import { startClubServer } from "../../tests/host-e2e/lib/servers.mjs";
import { percentile } from "../lib/stats.mjs";

const presser = process.env.VERIV_XTEST_PRESSES ?? join(root, "build/bench-ptt/xtest_presses");
const presses = Number(process.argv[2] ?? 300);
// Addresses of its own on loopback, apart from the test suites'.
const CLUB = "127.0.11.10";
const debugAddress = "127.0.11.11:9380";
const CLUB_NAME = "Клуб Рация";
const SETTLE_MS = 3000;

/** Sends the presses and answers each one's latency in ms, sorted. */
async function measurePresses(display, host) {
  await host.evaluate("window.__pttPressTimes = []");
  // The helper prints each press's wall-clock time in microseconds, one a line.
  const { stdout } = await promisify(execFile)(presser, ["F9", String(presses), "15", "25"], { env: display.env });
  const sent = stdout.trim().split("\n").map((us) => Number(us) / 1000);
  await sleep(500);
  const handled = await host.evaluate("window.__pttPressTimes");
  if (handled.length !== sent.length) throw new Error(`sent ${sent.length} presses, the page handled ${handled.length}`);
  return handled.map((time, i) => time - sent[i]).sort((a, b) => a - b);
}

const club = await startClubServer(CLUB, { clubName: CLUB_NAME });
const display = await Display.start({ tray: false });
const profile = await Profile.create();
let host;
try {
  await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
  const game = await display.openPlainWindow();
  host = await Host.launch(display, profile, { debugAddress });
  await host.signInByNickname("Рация");
  await host.waitUntil(`document.querySelector(".logo-club-name")?.textContent === ${JSON.stringify(CLUB_NAME)}`);
  await host.evaluate("window.__pttPressTimes = []");
  await host.listen("ptt-press", "() => window.__pttPressTimes.push(performance.timeOrigin + performance.now())");
  const started = await host.invoke("start_ptt_listener", { key: "F9" });
  if (!started.ok) throw new Error(`start_ptt_listener refused: ${started.value}`);
  console.log(`presses per condition: ${presses}; signed in, main screen`);
  for (const [condition, window, pageHasFocus] of [
    ["program's window focused", await host.mainWindow(), true],
    ["another window focused", game, false],
  ]) {
    await display.focus(window);
    await host.waitUntil(`document.hasFocus() === ${pageHasFocus}`);
    await sleep(SETTLE_MS);
    const latencies = await measurePresses(display, host);
    console.log(
      `${condition}: XTest press -> ptt-press handled in the page: median ${percentile(latencies, 50).toFixed(3)} ms, p99 ${percentile(latencies, 99).toFixed(3)} ms, max ${latencies.at(-1).toFixed(3)} ms`,
    );
  }
} finally {
  await host?.stop();
  await display.stop();
  await profile.remove();
  await club.stop();
}
