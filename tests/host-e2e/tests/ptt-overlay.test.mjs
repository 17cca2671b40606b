// Push-to-talk and the mute overlay in the real program: XTest input from xdotool reaches the page as
// ptt-press/ptt-release, a held combination is released when the screen saver comes on or the input
// devices change; the overlay badge shows without taking the focus and hides on time.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Display, Host, Profile, skipWithoutProgram, sleep, waitFor } from "../lib/host.mjs";

const run = promisify(execFile);

// An address of its own, apart from the other suites' remote debugging ports.
const DEBUG = "127.0.1.113:9335";

const isBadge = (box) => box.x === 20 && box.y === 20 && box.width === 56 && box.height === 56;

describe("push-to-talk and the mute overlay in the real program", { skip: skipWithoutProgram }, () => {
  let display;
  let profile;
  let host;
  const badges = async () => (await display.visibleWindows()).filter(isBadge).length;
  const pttEvents = () => host.evaluate("window.__pttEvents");

  before(async () => {
    display = await Display.start({ tray: false });
    profile = await Profile.create();
    host = await Host.launch(display, profile, { debugAddress: DEBUG });
    await host.evaluate("window.__pttEvents = []");
    for (const event of ["ptt-press", "ptt-release"]) {
      await host.listen(event, "(message) => window.__pttEvents.push(message.event)");
    }
    await host.invoke("start_ptt_listener", { key: "`" });
    await sleep(500); // the first start launches the hook thread, which then selects its input events
  });

  after(async () => {
    await host?.stop();
    await display?.stop();
    await profile?.remove();
  });

  const combinations = [
    {
      title: "a plain key",
      combination: "`",
      unrelated: [["key", "a"], ["click", "1"]],
      press: ["keydown", "grave"],
      release: ["keyup", "grave"],
    },
    {
      title: "Control and back-quote",
      combination: "CTRL+`",
      unrelated: [["key", "grave"], ["key", "ctrl"]],
      press: ["keydown", "ctrl", "keydown", "grave"],
      release: ["keyup", "grave", "keyup", "ctrl"],
    },
    {
      title: "X button 1",
      combination: "MOUSE4",
      unrelated: [["click", "9"], ["click", "2"]],
      press: ["mousedown", "8"],
      release: ["mouseup", "8"],
    },
  ];
  for (const run of combinations) {
    test(`${run.title} pressed anywhere reaches the page as ptt-press, then ptt-release`, async () => {
      assert.deepEqual(await host.invoke("start_ptt_listener", { key: run.combination }), {
        ok: true,
        value: "PTT listener started",
      });
      await host.evaluate("window.__pttEvents.length = 0");

      for (const input of run.unrelated) await display.xdotool(...input);
      await display.xdotool(...run.press);
      await host.waitUntil("window.__pttEvents.length === 1");
      await display.xdotool(...run.release);
      await host.waitUntil("window.__pttEvents.length === 2");
      await sleep(200);
      assert.deepEqual(await pttEvents(), ["ptt-press", "ptt-release"]);
    });
  }

  // What a stuck key would be: the combination held while the session locks or a keyboard comes or goes.
  const losses = [
    {
      title: "the screen saver comes on (lockers start with it)",
      lose: ["xset", "s", "activate"],
      restore: ["xset", "s", "reset"],
    },
    {
      // Xvfb has no hot-plugging: a device taken from its master changes the hierarchy as unplugging does.
      // (A master device of one's own would do it too, but Qt 6.8 crashes in its device set-up on that.)
      title: "an input device goes away",
      lose: ["xinput", "float", "Xvfb keyboard"],
      restore: ["xinput", "reattach", "Xvfb keyboard", "Virtual core keyboard"],
    },
  ];
  for (const loss of losses) {
    test(`a held combination is released when ${loss.title}`, async () => {
      await host.invoke("start_ptt_listener", { key: "`" });
      await host.evaluate("window.__pttEvents.length = 0");
      await display.xdotool("keydown", "grave");
      await host.waitUntil("window.__pttEvents.length === 1");
      const [tool, ...args] = loss.lose;
      await run(tool, args, { env: display.env });
      await host.waitUntil("window.__pttEvents.length === 2");
      await display.xdotool("keyup", "grave");
      const [restoreTool, ...restoreArgs] = loss.restore;
      await run(restoreTool, restoreArgs, { env: display.env });
      await sleep(200);
      assert.deepEqual(await pttEvents(), ["ptt-press", "ptt-release"]);
      assert.match(host.output, /\[PTT\] (Screen locked|Input devices changed) while held, releasing PTT/);
    });
  }

  test("an unparsable combination is refused and the listener stops on request", async () => {
    assert.deepEqual(await host.invoke("start_ptt_listener", { key: "CTRL+!" }), {
      ok: false,
      value: "Failed to parse key combo: CTRL+!",
    });
    assert.deepEqual(await host.invoke("stop_ptt_listener"), { ok: true, value: "PTT listener stopped" });
    await host.evaluate("window.__pttEvents.length = 0");
    await display.xdotool("mousedown", "8");
    await display.xdotool("mouseup", "8");
    await sleep(300);
    assert.deepEqual(await pttEvents(), []);
  });

  test("show_mute_overlay shows the 56×56 badge at (20, 20) without the focus, then hides it about 1.62 s later", async () => {
    const overlay = await host.connect("/overlay.html");
    await host.waitUntil(`typeof window.showOverlay === "function"`, { client: overlay });
    assert.equal(await badges(), 0);
    const focused = await display.focusedWindow();
    assert.match(focused, /^\d+$/);

    const shownAt = Date.now();
    assert.deepEqual(await host.invoke("show_mute_overlay", { muted: true }), { ok: true, value: null });
    await waitFor("the badge", async () => (await badges()) === 1, { timeout: 1500, interval: 50 });
    assert.equal(await host.evaluate(`document.querySelector(".mic-status").className`, overlay), "mic-status muted");
    assert.equal(await host.evaluate(`document.querySelector(".visible .mic-status svg") !== null`, overlay), true);
    assert.equal(await display.focusedWindow(), focused);

    await waitFor("the badge to hide", async () => (await badges()) === 0, { timeout: 5000, interval: 50 });
    const hiddenAfter = Date.now() - shownAt;
    assert.ok(hiddenAfter >= 1620 && hiddenAfter < 4000, `hidden ${hiddenAfter} ms after the request`);
    assert.equal(
      await host.evaluate(`document.querySelector(".overlay-container").classList.contains("visible")`, overlay),
      false,
    );
    assert.equal(await display.focusedWindow(), focused);
  });

  test("a second request 1 s after the first keeps the badge up until 1.5 s after the second", async () => {
    const overlay = await host.connect("/overlay.html");
    assert.deepEqual(await host.invoke("show_mute_overlay", { muted: true }), { ok: true, value: null });
    await sleep(1000);
    const secondAt = Date.now();
    assert.deepEqual(await host.invoke("show_mute_overlay", { muted: false }), { ok: true, value: null });
    assert.equal(await host.evaluate(`document.querySelector(".mic-status").className`, overlay), "mic-status unmuted");
    await sleep(900); // past the first request's 1.5 s
    assert.equal(await badges(), 1);
    await waitFor("the badge to hide", async () => (await badges()) === 0, { timeout: 5000, interval: 50 });
    const hiddenAfter = Date.now() - secondAt;
    assert.ok(hiddenAfter >= 1620, `hidden ${hiddenAfter} ms after the second request`);
  });
});
