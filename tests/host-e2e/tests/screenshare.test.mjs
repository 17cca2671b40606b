// Screen sharing in the real program, through the web engine's own permission path: these launches have no
// self-answering capture prompt, so the program's pages decide. The main document captures the screen (the
// 1280×800 Xvfb screen), then one copy shares it with another through the club server and a direct peer
// connection on loopback, and the viewer takes the picture full screen, under openbox as on a desktop.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { appId, skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { answerPicker, enginePicks } from "../lib/picker.mjs";
import { mediaServers } from "../lib/servers.mjs";
import { joinAnnasRoom, signInBoth, startTwoCopies } from "../lib/twoCopies.mjs";

// Addresses of their own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.14.10";
const DEBUG = { anna: "127.0.14.11:9361", boris: "127.0.14.12:9362" };
const CLUB_NAME = "Клуб Экран Хост";
// Joins, WebRTC and the club server's events take their time.
const SLOW = { timeout: 30000 };

// Peer connections get no ICE server (host candidates on loopback only), set before the document's scripts run.
const NO_STUN = "window.__VELMORA_SCREEN_SHARE__ = { iceServers: [] };";

/** The screen as the main document captures it: the track, and the size of three frames and what they show. */
const captureScreen = `(async () => {
  const stream = await navigator.mediaDevices.getDisplayMedia({ video: { width: { max: 1920 }, height: { max: 1080 } }, audio: false });
  const [track] = stream.getVideoTracks();
  const reader = new MediaStreamTrackProcessor({ track }).readable.getReader();
  const frames = [];
  let lit = 0;
  for (let i = 0; i < 3; i += 1) {
    const { value: frame } = await reader.read();
    frames.push([frame.displayWidth, frame.displayHeight]);
    const canvas = new OffscreenCanvas(frame.displayWidth, frame.displayHeight);
    const context = canvas.getContext("2d");
    context.drawImage(frame, 0, 0);
    frame.close();
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    lit = 0;
    for (let p = 0; p < pixels.length; p += 4) if (pixels[p] + pixels[p + 1] + pixels[p + 2] > 0) lit += 1;
  }
  track.stop();
  return { kind: track.kind, frames, lit, audio: stream.getAudioTracks().length };
})()`;

/** The viewer's video: its size and how many frames it shows over half a second. */
const picture = `(async () => {
  const video = document.querySelector(".screen-share-viewer video");
  if (!video) return { width: 0, height: 0, newFrames: 0 };
  const before = video.getVideoPlaybackQuality().totalVideoFrames;
  await new Promise((resolve) => setTimeout(resolve, 500));
  return { width: video.videoWidth, height: video.videoHeight, newFrames: video.getVideoPlaybackQuality().totalVideoFrames - before };
})()`;

const viewerTitle = `document.querySelector(".screen-share-viewer .screen-share-title")?.textContent ?? null`;
const shareButton = `document.querySelector(".voice-btn.screen")`;
const fullscreenButton = `document.querySelector(".screen-share-fullscreen")`;
const showsPicture = `(async () => { const p = await ${picture}; return p.width > 0 && p.newFrames > 0; })()`;
/** What of the page the full-screen picture takes: the element in full screen, the view's and the video's box. */
const fullscreenLayout = `(() => {
  const video = document.querySelector(".screen-share-video").getBoundingClientRect();
  return {
    element: document.fullscreenElement?.className ?? null,
    view: [innerWidth, innerHeight],
    video: [video.left, video.right, video.bottom],
    hint: ${fullscreenButton}.title,
  };
})()`;

for (const server of mediaServers)
  describe(
    `screen sharing in the real program, on ${server.title}`,
    { skip: skipWithoutProgram || server.skip },
    () => {
      let copies;
      let anna;
      let boris;
      // Whether the engine asks what to share (Qt 6.8 and later): the player then takes the first entry, the
      // screen the window is on.
      let picks;

      /** Answers the picker as the player does, where the engine shows one. */
      async function choose(answer) {
        if (picks) await answerPicker(copies.display, answer);
      }

      /** Peer connections get no ICE server: the script is set for every document, then the page loads again. */
      async function withoutStun(host) {
        const client = await host.main();
        await client.Page.enable();
        await client.Page.addScriptToEvaluateOnNewDocument({ source: NO_STUN });
        await client.Page.reload();
        await host.waitUntil(`window.__VELMORA_SCREEN_SHARE__?.iceServers?.length === 0`);
      }

      /** Clicks as the player does: the engine sees a user gesture, which a capture request may need. */
      async function press(host, selector) {
        const client = await host.main();
        const { exceptionDetails } = await client.Runtime.evaluate({
          expression: `${selector}.click()`,
          userGesture: true,
        });
        if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      }

      before(async () => {
        copies = await startTwoCopies({
          media: server,
          club: CLUB,
          clubName: CLUB_NAME,
          debug: DEBUG,
          prepare: withoutStun,
          windowManager: true,
        });
        ({ anna, boris } = copies.hosts);
        picks = await enginePicks(anna);
      });

      after(async () => {
        await copies?.stop();
      });

      test("the main document captures the screen: a 1280×800 video track whose frames show the windows", async () => {
        const captured = anna.evaluate(captureScreen);
        await choose();
        const capture = await captured;
        // The frames, not the track's settings: those give the requested 1920×1080 whatever the screen is.
        assert.deepEqual(
          { kind: capture.kind, frames: capture.frames, audio: capture.audio },
          {
            kind: "video",
            frames: [
              [1280, 800],
              [1280, 800],
              [1280, 800],
            ],
            audio: 0,
          },
        );
        // The Xvfb screen is black where no window is; the program's own windows are drawn into the picture.
        assert.ok(capture.lit > 0, "the captured screen shows something besides the black root window");
      });

      test("Аня shares her screen from her room; Боря, in the room, sees it playing; the stop takes it away", async () => {
        await signInBoth(anna, boris, SLOW);
        await joinAnnasRoom(anna, boris, SLOW);
        assert.equal(await anna.evaluate(`${shareButton}.textContent`), " Показать экран");

        await press(anna, shareButton);
        await choose();
        await anna.waitUntil(`${shareButton}.className === "voice-btn screen active"`, SLOW);
        assert.equal(await anna.evaluate(`${shareButton}.textContent`), " Остановить");
        await boris.waitUntil(`${viewerTitle} === "Аня транслирует экран"`, SLOW);
        await boris.waitUntil(showsPicture, SLOW);
        // The sender may scale the picture down for the link; its shape is the screen's.
        const shown = await boris.evaluate(picture);
        assert.ok(
          Math.abs(shown.width / shown.height - 1280 / 800) < 0.01,
          `the picture is ${shown.width}×${shown.height}`,
        );

        await press(anna, shareButton);
        await boris.waitUntil(`document.querySelector(".screen-share-viewer") === null`, SLOW);
        assert.equal(await anna.evaluate(`${shareButton}.textContent`), " Показать экран");
      });

      test("Боря's full screen fills the screen with the picture and comes back, by Escape and by its button", async () => {
        const { display } = copies;
        await press(anna, shareButton);
        await choose();
        await boris.waitUntil(showsPicture, SLOW);
        const window = await boris.mainWindow();
        const box = async () => {
          const { x, y, width, height } = (await display.visibleWindows()).find((shown) => shown.id === window);
          return JSON.stringify({ x, y, width, height });
        };
        const before = await box();
        assert.equal(JSON.parse(before).width, 900, "the main window at its configured size");
        const screen = JSON.stringify({ x: 0, y: 0, width: 1280, height: 800 });

        for (const leave of ["Escape", "the button"]) {
          await press(boris, fullscreenButton);
          await waitFor("the main window over the whole screen", async () => (await box()) === screen);
          await boris.waitUntil(`document.fullscreenElement !== null`);
          assert.deepEqual(await boris.evaluate(fullscreenLayout), {
            element: "screen-share-viewer fullscreen",
            view: [1280, 800],
            video: [0, 1280, 800],
            hint: "Выйти из полноэкранного режима",
          });
          assert.equal(await boris.evaluate(showsPicture), true, "the picture plays on in full screen");

          if (leave === "Escape") {
            await display.xdotool("windowactivate", "--sync", window);
            await display.xdotool("key", "Escape");
          } else {
            await press(boris, fullscreenButton);
          }
          await boris.waitUntil(`document.fullscreenElement === null`);
          await waitFor(`the main window back from full screen after ${leave}`, async () => (await box()) === before);
          assert.equal(await boris.evaluate(`${fullscreenButton}.title`), "Полноэкранный режим");
        }
        assert.match(boris.output, /\[App\] The main window left full screen/);
        await press(anna, shareButton);
        await boris.waitUntil(`document.querySelector(".screen-share-viewer") === null`, SLOW);
      });

      test("cancelling the picker shares nothing, and the client takes it as a declined capture", async (t) => {
        if (!picks) return t.skip("this engine shares the first screen without asking");
        await press(anna, shareButton);
        await choose({ keys: ["Escape"] });
        // The client logs the refusal to the program's log file and shows nothing; the button stays as it was.
        const logFile = join(copies.profiles[0].home, ".local/state", appId, "veriv.log");
        await anna.waitUntil(`${shareButton}.className === "voice-btn screen"`, SLOW);
        await waitFor("the refusal in the log", async () =>
          /\[Console \/index\.html\] \[ScreenShare\] Failed to start:/.test(
            await readFile(logFile, "utf8").catch(() => ""),
          ),
        );
        assert.equal(await anna.evaluate(`${shareButton}.textContent`), " Показать экран");
        assert.equal(await anna.evaluate(`document.querySelector(".screen-share-warning")`), null);
        assert.equal(await boris.evaluate(`document.querySelector(".screen-share-viewer")`), null);
      });
    },
  );
