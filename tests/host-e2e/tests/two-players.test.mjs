// Two copies of the real program, one per player, on one display: each signs in, Аня opens her room, Боря
// finds her in the member list and joins it, they see each other, Боря hears Аня's microphone (Chromium's
// fake capture device beeps) and reads her chat message.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { mediaServers } from "../lib/servers.mjs";
import { joinAnnasRoom, signInBoth, startTwoCopies } from "../lib/twoCopies.mjs";

// Addresses of their own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.2.70";
const DEBUG = { anna: "127.0.2.71:9336", boris: "127.0.2.72:9337" };
const CLUB_NAME = "Клуб Двое";
// Joins, WebRTC and the club server's events take their time.
const SLOW = { timeout: 30000 };

const chatTexts = `[...document.querySelectorAll(".room-chat-text")].map((text) => text.textContent)`;

/** Peak deviation from silence (0…128) of the first remote audio element over 1.5 s, through an AnalyserNode. */
const remoteAudioPeak = `(async () => {
  const stream = document.querySelector("audio[id^='audio-']")?.srcObject;
  if (!stream) return -1;
  const context = new AudioContext();
  const analyser = context.createAnalyser();
  context.createMediaStreamSource(stream).connect(analyser);
  const samples = new Uint8Array(analyser.fftSize);
  let peak = 0;
  const end = performance.now() + 1500;
  while (performance.now() < end) {
    analyser.getByteTimeDomainData(samples);
    for (const sample of samples) peak = Math.max(peak, Math.abs(sample - 128));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await context.close();
  return peak;
})()`;

for (const server of mediaServers)
  describe(
    `two players in two copies of the real program, on ${server.title}`,
    { skip: skipWithoutProgram || server.skip },
    () => {
      let copies;
      let anna;
      let boris;

      before(async () => {
        copies = await startTwoCopies({ club: CLUB, clubName: CLUB_NAME, debug: DEBUG, media: server });
        ({ anna, boris } = copies.hosts);
      });

      after(async () => {
        await copies?.stop();
      });

      test("both sign in by nickname, each in a running copy of its own", async () => {
        await signInBoth(anna, boris, SLOW);
        assert.equal(anna.child.exitCode, null, anna.output);
        assert.equal(boris.child.exitCode, null, boris.output);
      });

      test("Аня opens her room; Боря joins it from the member list; each sees both tiles", async () => {
        await joinAnnasRoom(anna, boris, SLOW);
      });

      test("Боря hears Аня's microphone", async () => {
        await boris.waitUntil(`document.querySelector("audio[id^='audio-']")?.srcObject instanceof MediaStream`, SLOW);
        const peaks = [];
        await waitFor(
          "sound from Аня in Боря's copy",
          async () => {
            peaks.push(await boris.evaluate(remoteAudioPeak));
            return peaks.at(-1) > 10;
          },
          { timeout: 15000 },
        ).catch((error) => {
          throw new Error(`${error.message}; peaks measured: ${peaks.join(", ")}`);
        });
      });

      test("Аня's chat message reaches Боря", async () => {
        await anna.type("input[placeholder='Написать сообщение...']", "привет, Боря");
        await anna.pressEnter();
        await boris.waitUntil(`JSON.stringify(${chatTexts}) === '["привет, Боря"]'`, SLOW);
        assert.deepEqual(await anna.evaluate(chatTexts), ["привет, Боря"]);
        assert.equal(await anna.evaluate(`document.querySelector(".room-chat-input input").value`), "");
        assert.deepEqual(
          await boris.evaluate(
            `[...document.querySelectorAll(".room-chat-sender")].map((sender) => sender.textContent)`,
          ),
          ["Аня"],
        );
      });
    },
  );
