// Push-to-talk latency through the real program: an XTest key press on a virtual display until the page's
// ptt-press listener runs. As in a club: provisioned for a development club server on loopback and signed
// in, measured with the program's window focused and with a plain X window focused (it stands in for the
// game, which has the focus while a player talks), then in the own voice room in push-to-talk mode with the
// plain window focused: there until the published microphone track is enabled, and until a listener after
// the client's own (which opens the microphone and redraws the room) runs. Prints the median, the 99th
// percentile and the maximum of each condition.
//   node bench/ptt/latency.mjs [presses]
// Needs tests/host-e2e/node_modules (npm ci there). VERIV_HOST_EXECUTABLE (or VERIV_BUILD_DIR) and
// VERIV_XTEST_PRESSES point at other builds of the program and the helper.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { Display, Host, Profile, root, sleep } from "../../tests/host-e2e/lib/host.mjs";
import { startClubServer, startMediaServer } from "../../tests/host-e2e/lib/servers.mjs";
import { percentile } from "../lib/stats.mjs";

const presser = process.env.VERIV_XTEST_PRESSES ?? join(root, "build/bench-ptt/xtest_presses");
const presses = Number(process.argv[2] ?? 300);
// Addresses of its own on loopback, apart from the test suites'.
const CLUB = "127.0.11.10";
const debugAddress = "127.0.11.11:9380";
const CLUB_NAME = "Клуб Рация";
const SETTLE_MS = 3000;

/** Sends the presses and answers each one's latency in ms, sorted, to the times the page recorded in `times`. */
async function measurePresses(display, host, times = "__pttPressTimes") {
  await host.evaluate(`window.${times} = []`);
  // The helper prints each press's wall-clock time in microseconds, one a line.
  const { stdout } = await promisify(execFile)(presser, ["F9", String(presses), "15", "25"], { env: display.env });
  const sent = stdout.trim().split("\n").map((us) => Number(us) / 1000);
  await sleep(500);
  const handled = await host.evaluate(`window.${times}`);
  if (handled.length !== sent.length) throw new Error(`sent ${sent.length} presses, the page handled ${handled.length}`);
  return handled.map((time, i) => time - sent[i]).sort((a, b) => a - b);
}

const media = await startMediaServer(CLUB);
const club = await startClubServer(CLUB, { clubName: CLUB_NAME, mediaUrl: `ws://${CLUB}:7880` });
const display = await Display.start({ tray: false });
const profile = await Profile.create();
let host;
try {
  await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
  const game = await display.openPlainWindow();
  host = await Host.launch(display, profile, { debugAddress });
  // The client's push-to-talk key, read when the client starts.
  await host.waitUntil(`document.querySelector("input[placeholder='Никнейм']") !== null`);
  await host.evaluate(`localStorage.setItem("micHotkey", "F9"); location.reload()`);
  await sleep(1000);
  await host.signInByNickname("Рация");
  await host.waitUntil(`document.querySelector(".logo-club-name")?.textContent === ${JSON.stringify(CLUB_NAME)}`);
  await host.evaluate("window.__pttPressTimes = []");
  // Until the room, this listener records; in the room one that listens after the client's own handler.
  await host.listen(
    "ptt-press",
    "() => window.__inRoom || window.__pttPressTimes.push(performance.timeOrigin + performance.now())",
  );
  const started = await host.invoke("start_ptt_listener", { key: "F9" });
  if (!started.ok) throw new Error(`start_ptt_listener refused: ${started.value}`);
  console.log(`presses per condition: ${presses}; signed in`);
  const report = (condition, latencies) =>
    console.log(
      `${condition}: XTest press -> ptt-press handled in the page: median ${percentile(latencies, 50).toFixed(3)} ms, p99 ${percentile(latencies, 99).toFixed(3)} ms, max ${latencies.at(-1).toFixed(3)} ms`,
    );
  const main = await host.mainWindow();
  for (const [condition, window, pageHasFocus] of [
    ["main screen, program's window focused", main, true],
    ["main screen, another window focused", game, false],
  ]) {
    await display.focus(window);
    await host.waitUntil(`document.hasFocus() === ${pageHasFocus}`);
    await sleep(SETTLE_MS);
    report(condition, await measurePresses(display, host));
  }

  await display.focus(main);
  await host.waitUntil("document.hasFocus()");
  await host.evaluate(`document.querySelector(".header-btn[data-tooltip='Настройки']").click()`);
  await host.waitUntil(`document.querySelector(".mode-select") !== null`);
  await host.evaluate(`(() => {
    const select = document.querySelector(".mode-select");
    select.value = "ptt";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    document.querySelector(".modal-overlay").click();
  })()`);
  await host.evaluate(`document.querySelector(".room-connect-btn").click()`);
  await host.waitUntil(`document.querySelector(".participant-name")?.textContent === "Рация (ты)"`, { timeout: 30000 });
  await host.waitUntil(`document.querySelector(".participant-status")?.textContent === "Микрофон выкл."`);
  await sleep(1000); // the client's own listener is set up once the room is connected
  await host.evaluate("window.__inRoom = true");
  await host.listen("ptt-press", "() => window.__pttPressTimes.push(performance.timeOrigin + performance.now())");
  await display.focus(game);
  await host.waitUntil("document.hasFocus() === false");
  await sleep(SETTLE_MS);
  report("own voice room, push-to-talk, another window focused", await measurePresses(display, host));
  // When the client enables the track it publishes, the room hears the microphone.
  await host.evaluate(`(() => {
    const enabled = Object.getOwnPropertyDescriptor(MediaStreamTrack.prototype, "enabled");
    Object.defineProperty(MediaStreamTrack.prototype, "enabled", {
      configurable: true,
      get: enabled.get,
      set(value) {
        if (value && !enabled.get.call(this)) window.__micOpenTimes?.push(performance.timeOrigin + performance.now());
        enabled.set.call(this, value);
      },
    });
  })()`);
  const opens = await measurePresses(display, host, "__micOpenTimes");
  console.log(
    `own voice room, push-to-talk, another window focused: XTest press -> microphone track enabled: median ${percentile(opens, 50).toFixed(3)} ms, p99 ${percentile(opens, 99).toFixed(3)} ms, max ${opens.at(-1).toFixed(3)} ms`,
  );
  const opened = await host.evaluate(`document.querySelector(".participant-status")?.textContent`);
  if (opened !== "Микрофон выкл.") throw new Error(`the microphone is left open: ${opened}`);
} finally {
  await host?.stop();
  await display.stop();
  await profile.remove();
  await club.stop();
  await media.stop();
}
