// What screen sharing shows: on engines from Qt 6.8 on the program asks, in a picker of its own, listing
// the screens (the one the main window is on first) and the windows; on older ones it shares the first screen
// and says once in its log that it cannot ask. Two RandR monitors side by side stand for a PC's two screens.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { Display, Host, Profile, freePort, skipWithoutProgram } from "../lib/host.mjs";
import { answerPicker, enginePicks, pickerClosed } from "../lib/picker.mjs";

const run = promisify(execFile);
// Two 640×800 monitors over the 1280×800 screen: the screen's output goes to the left one.
const MONITORS = [
  { name: "left", x: 0, output: "screen" },
  { name: "right", x: 640, output: "none" },
];

/** Captures the screen and answers the first frame's size, or the refusal's name. */
const firstFrame = `navigator.mediaDevices.getDisplayMedia({ video: true, audio: false }).then(async (stream) => {
  const [track] = stream.getVideoTracks();
  const { value: frame } = await new MediaStreamTrackProcessor({ track }).readable.getReader().read();
  const size = [frame.displayWidth, frame.displayHeight];
  frame.close();
  track.stop();
  return { size };
}, (error) => ({ refused: error.name }))`;

describe("choosing what screen sharing shows", { skip: skipWithoutProgram }, () => {
  let display;
  let profile;
  let host;
  let picks;

  before(async () => {
    display = await Display.start({ tray: false, windowManager: true });
    for (const { name, x, output } of MONITORS) {
      await run("xrandr", ["--setmonitor", name, `640/0x800/0+${x}+0`, output], { env: display.env });
    }
    profile = await Profile.create();
    await profile.writeProvisioning({ serverUrl: `http://127.0.0.1:${await freePort()}`, vedeName: "Клуб" });
    host = await Host.launch(display, profile);
    await host.bridgeReady();
    picks = await enginePicks(host);
  });

  after(async () => {
    await host?.stop();
    await display?.stop();
    await profile?.remove();
  });

  /** Starts a capture, answers the picker as told, and answers what the capture got. */
  async function capture(answer) {
    const captured = host.evaluate(firstFrame);
    await answerPicker(display, answer);
    const result = await captured;
    await host.waitUntil("true");
    assert.equal(await pickerClosed(display), true, "the picker is gone");
    return result;
  }

  test("an engine that cannot ask shares the first screen, and the log says so once", async (t) => {
    if (picks) return t.skip("this engine asks");
    assert.deepEqual(await host.evaluate(firstFrame), { size: [640, 800] });
    assert.deepEqual(await host.evaluate(firstFrame), { size: [640, 800] });
    const said = host.output.split("\n").filter((line) => line.includes("choosing a screen or window needs Qt 6.8"));
    assert.equal(said.length, 1, host.output);
  });

  for (const [row, monitor] of MONITORS.entries()) {
    test(`the screen the main window is on comes first: with the window on the ${monitor.name} one, Enter shares it`, async (t) => {
      if (!picks) return t.skip("this engine shares the first screen without asking");
      // The window's centre on that monitor: Qt gives the window the screen its centre is on.
      const window = await host.mainWindow();
      await display.xdotool("windowmove", "--sync", window, String(monitor.x + 320 - 450), "80");
      const lines = host.output.length;
      assert.deepEqual(await capture({ keys: ["Return"] }), { size: [640, 800] });
      assert.match(host.output.slice(lines), new RegExp(`^\\[App\\] Screen sharing shows screen ${row + 1}$`, "m"));
    });
  }

  test("a window can be shown instead: typing its title chooses it", async (t) => {
    if (!picks) return t.skip("this engine shares the first screen without asking");
    await display.openPlainWindow("game");
    assert.deepEqual(await capture({ text: "game", keys: ["Return"] }), { size: [160, 60] });
    assert.match(host.output, /^\[App\] Screen sharing shows a window$/m);
  });

  test("cancelling shares nothing: the document's request is refused as when the player declines", async (t) => {
    if (!picks) return t.skip("this engine shares the first screen without asking");
    assert.deepEqual(await capture({ keys: ["Escape"] }), { refused: "NotAllowedError" });
    assert.match(host.output, /^\[App\] Screen sharing: the player chose nothing to show$/m);
  });
});
