// Quitting the real program while it is busy: its input threads (the push-to-talk key held and pressed over
// and over, a global shortcut grabbed and pressed) and its overlay (the badge kept up, names drawn, flashes
// asked for, each answered by the overlay's document). Every quit must end with status 0, never a crash.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { Display, Host, Profile, skipWithoutProgram, sleep, stop, typeKeysTool } from "../lib/host.mjs";

// The overlay's work, every few milliseconds until the program is gone: the muted badge that stays on and off,
// the speakers' names changing (each list measured by the overlay's document) and the one-and-a-half-second
// flash.
const busyOverlay = `(() => {
  let step = 0;
  setInterval(() => {
    const invoke = window.__VERIV__.invoke;
    const speakers = step % 3 ? ["Боря " + step, "Аня"] : [];
    invoke("set_overlay_state", { mutedBadge: step % 2 === 0, speakers }).catch(() => {});
    invoke("show_mute_overlay", { muted: step % 2 === 1 }).catch(() => {});
    step++;
  }, 7);
  return true;
})()`;

const cases = [
  { title: "the key held and pressed repeatedly during the quit", runs: 50, overlay: false },
  { title: "the overlay drawing and answering during the quit, the key held too", runs: 30, overlay: true },
];

describe("quitting while push-to-talk input arrives", { skip: skipWithoutProgram }, () => {
  let display;
  let profile;
  before(async () => {
    // No notification area: closing the main window ends the program.
    display = await Display.start({ tray: false });
    profile = await Profile.create();
  });
  after(async () => {
    await display?.stop();
    await profile?.remove();
  });

  for (const { title, runs, overlay } of cases) {
    test(`${title}: status 0, ${runs} times in a row`, async () => {
      for (let run = 1; run <= runs; run++) {
        const host = await Host.launch(display, profile);
        let typist;
        try {
          await host.invoke("start_ptt_listener", { key: "`" });
          await host.evaluate(`window.__VERIV__.invoke("plugin:global-shortcut|register", {
            shortcuts: ["Control+Shift+F9"], handler: window.__VERIV__.callback(() => {}) })`);
          await host.listen("ptt-press", "() => { window.__presses = (window.__presses ?? 0) + 1; }");
          // Held (repeated key-downs, as auto-repeat sends them) and pressed again and again, with the
          // grabbed shortcut in between, until the program is gone: by one program on one display connection
          // (an xdotool per press would take much of two cores from the program under test).
          const keys = ["--hold", "grave", "down:grave", "down:grave", "grave", "Control_L+Shift_L+F9"];
          typist = spawn(typeKeysTool, keys, { env: display.env, stdio: ["ignore", "ignore", "pipe"] });
          typist.stderr.on("data", (chunk) => (host.output += `[type-keys] ${chunk}`));
          await host.waitUntil("window.__presses > 0");
          if (overlay) {
            await host.evaluate(busyOverlay);
          }
          await sleep((run % 5) * 20); // quit at varying points of the press and release cycle
          await host.closeMain();
          const exit = await host.waitForExit();
          assert.deepEqual(exit, { code: 0, signal: null }, "the exit status");
        } catch (error) {
          error.message += `\nrun ${run}; output:\n${host.output}`;
          throw error;
        } finally {
          await stop(typist); // it lets go of its keys as it ends
          await host.stop();
        }
      }
    });
  }
});
