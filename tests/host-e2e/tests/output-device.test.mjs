// Where the real program plays a room, on its own web engine (on Qt 6.4 the audio graph cannot pick a device
// and leaves through one element; on Qt 6.8 the graph itself is routed): two output devices on a sound server
// of the test's own, the headset chosen in the sound tab. Аня listens there; Боря, a second copy with a steady
// tone as his microphone, joins her room. Боря at 100 % and amplified to 200 %, the join cue and the deafen
// tones are all heard on the headset, whole, and nothing on the other device; once everyone is quiet nothing
// of Аня's plays at all.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { SINKS, soundServerMissing, startSoundServer } from "../lib/soundServer.mjs";
import { joinAnnasRoom, signInBoth, startTwoCopies } from "../lib/twoCopies.mjs";
import { wavBytes } from "../lib/wav.mjs";

// Addresses of their own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.20.10";
const DEBUG = { anna: "127.0.20.11:9390", boris: "127.0.20.12:9391" };
const CLUB_NAME = "Клуб Наушники";
const SLOW = { timeout: 30000 };

/** Above this a device has heard a player; below this peak (-60 dBFS) it has heard nothing. */
const HEARD_RMS = 0.005;
const SILENT_PEAK = 0.001;
/**
 * The deafen toggle's tone whole at 48 kHz: a sine at 0.1 of full scale for 0.1 s (client/voice/tones.ts)
 * leaves 0.1² / 2 × 4800 in squared samples; an output that stops as the tone has been rendered leaves half.
 */
const TOGGLE_TONE_ENERGY = (0.1 * 0.1 * 4800) / 2;
const WHOLE = 0.9;

const missing = soundServerMissing();
const skip = skipWithoutProgram || (missing ? `no sound server: ${missing}` : false);

/** The tile of `name` in a page, as a page expression. */
const tileOf = (name) =>
  `[...document.querySelectorAll(".participant")].find((tile) =>
    tile.querySelector(".participant-name")?.textContent === ${JSON.stringify(name)})`;

describe("the chosen output device in the real program", { skip }, () => {
  let sound;
  let copies;
  let anna;
  let boris;
  const tone = join(tmpdir(), `veriv-output-device-${process.pid}.wav`);
  const mark = () => ({ headset: sound.recordings.headset.mark(), speakers: sound.recordings.speakers.mark() });
  const since = (marks, sink) => sound.recordings[sink].levelSince(marks[sink]);
  /** Waits until the headset has got more than `enough` of a level since `marks`; answers both devices' levels. */
  async function heardSince(marks, enough) {
    await waitFor(`sound on the headset`, () => enough(since(marks, "headset")), {
      timeout: 15000,
      interval: 200,
    }).catch(() => undefined);
    return { headset: since(marks, "headset"), speakers: since(marks, "speakers") };
  }

  before(async () => {
    sound = await startSoundServer();
    await writeFile(
      tone,
      wavBytes(4, (t) => 0.5 * Math.sin(2 * Math.PI * 440 * t)),
    );
    copies = await startTwoCopies({
      club: CLUB,
      clubName: CLUB_NAME,
      debug: DEBUG,
      launch: {
        anna: { fakeDevices: false, env: sound.env },
        boris: { chromiumFlags: [`--use-file-for-fake-audio-capture=${tone}`] },
      },
    });
    ({ anna, boris } = copies.hosts);
    await signInBoth(anna, boris, SLOW);
  });

  after(async () => {
    await copies?.stop();
    await sound?.stop();
    await rm(tone, { force: true });
  });

  test("Боря, the join cue, Боря amplified and the deafen tones on the headset, nothing on the speakers", async () => {
    await anna.evaluate(`document.querySelector(".header-btn[data-tooltip='Настройки']").click()`);
    const speakers = `document.querySelector("select[aria-label='Динамики']")`;
    const headset = `[...${speakers}.options].find((option) => option.textContent === ${JSON.stringify(SINKS.headset)})`;
    await anna.waitUntil(`Boolean(${headset})`, SLOW);
    await anna.evaluate(`(() => {
      const select = ${speakers};
      select.value = ${headset}.value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    })()`);
    await anna.evaluate(
      `[...document.querySelectorAll(".modal-actions button")].find((b) => b.textContent === "Закрыть").click()`,
    );
    const fromStart = mark();

    await joinAnnasRoom(anna, boris, SLOW);
    const plain = await heardSince(mark(), (level) => level.samples > 48000 && level.rms > HEARD_RMS);
    assert.ok(plain.headset.rms > HEARD_RMS, `Боря at 100 % on the headset: ${JSON.stringify(plain)}`);

    // Боря at 200 %: his element only feeds the audio graph, which plays on the chosen device on either engine.
    await anna.evaluate(`${tileOf("Боря")}.querySelector("button[aria-label='Громкость: Боря']").click()`);
    await anna.waitUntil(`Boolean(${tileOf("Боря")}.querySelector("input[type=range]"))`, SLOW);
    await anna.evaluate(`(() => {
      const slider = ${tileOf("Боря")}.querySelector("input[type=range]");
      slider.value = "200";
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    })()`);
    await anna.waitUntil(
      `document.getElementById("audio-" + ${tileOf("Боря")}.dataset.identity)?.muted === true`,
      SLOW,
    );
    const amplified = await heardSince(mark(), (level) => level.samples > 48000 && level.rms > HEARD_RMS);
    assert.ok(amplified.headset.rms > HEARD_RMS, `Боря at 200 % on the headset: ${JSON.stringify(amplified)}`);

    await boris.evaluate(`document.querySelector(".voice-btn.mute").click()`);
    await anna.waitUntil(
      `${tileOf("Боря")}.querySelector(".participant-status").textContent === "Микрофон выкл."`,
      SLOW,
    );
    for (const toggle of ["the deafen tone", "the tone of hearing again"]) {
      const before = mark();
      await anna.evaluate(`document.querySelector(".voice-btn.deafen").click()`);
      await heardSince(before, (level) => level.peak > 0.02);
      // Let the tone end, then take all of it.
      await new Promise((resolve) => setTimeout(resolve, 500));
      const whole = since(before, "headset").energy / TOGGLE_TONE_ENERGY;
      assert.ok(whole > WHOLE, `${toggle} on the headset, whole: ${whole.toFixed(2)} of it`);
    }

    await anna.evaluate(`document.querySelector(".voice-btn.mute").click()`);
    await waitFor("nothing of Аня's playing", () => sound.streams().every((stream) => stream.corked), {
      timeout: 15000,
    }).catch(() => assert.deepEqual(sound.streams(), [], "Аня's streams on the sound server once all are quiet"));

    // The speakers were recorded all along: on the daemon's one clock their recorder has as much as the
    // headset's, which heard everything above (a fast run may take less than 5 s of it).
    await waitFor(
      "the speakers' recording as long as the headset's",
      () => since(fromStart, "speakers").samples >= since(fromStart, "headset").samples - 48000 / 5,
      { timeout: 5000 },
    );
    const speakersAll = since(fromStart, "speakers");
    assert.ok(speakersAll.peak < SILENT_PEAK, `nothing on the speakers: ${JSON.stringify(speakersAll)}`);
  });
});
