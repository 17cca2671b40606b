// Where a listener hears the room: two output devices on a sound server of the test's own, the headset chosen in
// the sound tab. Every player, amplified above 100 % or not, and every sound the page makes (the deafen tones,
// the message, leave and join cues) plays on the headset and nothing on the other device: on this engine, whose
// audio graph picks its device itself, and on one whose graph cannot (as Chromium 102, Qt WebEngine 6.4's).
// The speakers are pages of the suite's browser with a speech-like fake microphone; the listener has a browser
// of his own on the sound server.
import { rmSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { chromium, type Browser, type Page } from "playwright-core";
import { CHROMIUM_FLAGS, WEBRTC_FLAGS } from "./browser";
import { enterAgain, joinByCode, leaveRoom, privateRoom } from "./privateRoom";
import {
  SINKS,
  soundServerMissing,
  startSoundServer,
  type Level,
  type SoundServer,
} from "../../tests/host-e2e/lib/soundServer.mjs";
import { signedIn, speechLikeWavFile } from "./voiceServers";
import { CUES, type Tone } from "../foundation/sounds";
import { TONE_LEVEL, TONE_SECONDS } from "../voice/tones";
import { voiceSuite } from "./voiceSuite";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.18.10";
const STATIC = "127.0.18.200";

const missing = soundServerMissing();
if (missing) console.log(`[output-device] skipped: ${missing}`);

const speech = speechLikeWavFile();
afterAll(() => rmSync(speech, { force: true }));

const { signIn, siteUrl } = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: "Клуб Наушники",
  browserArgs: [`--use-file-for-fake-audio-capture=${speech}`],
});

/** Above this the headset has heard something; below it the other device has heard nothing (-60 dBFS). */
const HEARD_RMS = 0.005;
const HEARD_PEAK = 0.02;
const SILENT_PEAK = 0.001;

/**
 * What tones leave on a recording at 48 kHz when they arrive whole: the sum of their squared samples. A cut
 * tone leaves less: an output stopped as soon as a tone had been rendered dropped up to half of it.
 */
function energyOf(tones: Tone[]): number {
  let sum = 0;
  for (const { frequency, start, end, level, floor } of tones) {
    for (let t = start; t < end; t += 1 / 48000) {
      const gain = level * (floor / level) ** ((t - start) / (end - start));
      sum += (gain * Math.sin(2 * Math.PI * frequency * t)) ** 2;
    }
  }
  return sum;
}
const TOGGLE_TONE: Tone = { frequency: 200, start: 0, end: TONE_SECONDS, level: TONE_LEVEL, floor: TONE_LEVEL };
/** Most of a tone: what the recording's own rounding and the ramps' steps may take off stays above it. */
const WHOLE = 0.9;

const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15000, interval: 200 });

/** Engines to listen with; the second plays an engine whose audio contexts have no `setSinkId`. */
const ENGINES = [
  ["this engine, which routes the audio graph itself", false],
  ["an engine whose audio graph cannot pick a device (Chromium 102)", true],
] as const;

function withoutContextRouting() {
  delete (AudioContext.prototype as { setSinkId?: unknown }).setSinkId;
}

describe.skipIf(missing !== null)("the chosen output device", () => {
  let sound: SoundServer;
  let listenerBrowser: Browser;
  let anna: Page;
  let vova: Page;
  let code = "";

  beforeAll(async () => {
    sound = await startSoundServer();
    // Real devices of the sound server, not the fake ones; Playwright's own launch would mute all sound.
    listenerBrowser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      args: [...CHROMIUM_FLAGS, ...WEBRTC_FLAGS.filter((flag) => flag !== "--use-fake-device-for-media-stream")],
      ignoreDefaultArgs: ["--mute-audio"],
      env: { ...process.env, ...sound.env },
      headless: true,
    });
    [anna, vova] = await Promise.all([signIn("Аня"), signIn("Вова")]);
    code = await privateRoom(anna, [vova]);
  });

  afterAll(async () => {
    await listenerBrowser?.close();
    await sound?.stop();
  });

  /** The level each device got from `marks` on, once the headset has heard something or after 15 s. */
  async function heardSince(marks: { headset: number; speakers: number }, enough: (level: Level) => boolean) {
    let headset = sound.recordings.headset.levelSince(marks.headset);
    for (const end = Date.now() + 15000; !enough(headset) && Date.now() < end;) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      headset = sound.recordings.headset.levelSince(marks.headset);
    }
    return { headset, speakers: sound.recordings.speakers.levelSince(marks.speakers) };
  }
  const mark = () => ({ headset: sound.recordings.headset.mark(), speakers: sound.recordings.speakers.mark() });

  /** The status line of `name`'s tile. */
  const tileStatus = (page: Page, name: string) =>
    page.locator(".participant", { hasText: name }).locator(".participant-status").textContent();

  /** Whether the listener plays `name` through the audio graph (his element only feeds it, muted). */
  const amplified = (page: Page, name: string) =>
    page.evaluate((name) => {
      const tile = [...document.querySelectorAll<HTMLElement>(".participant")].find(
        (t) => t.querySelector(".participant-name")?.textContent === name,
      );
      return (document.getElementById("audio-" + tile?.dataset.identity) as HTMLAudioElement | null)?.muted ?? null;
    }, name);

  const setMuted = async (page: Page, muted: boolean) => {
    const button = page.locator(".voice-btn.mute");
    if ((await button.textContent()) !== (muted ? " Микрофон выкл." : " Микрофон вкл.")) await button.click();
    await eventually(() => button.textContent()).toBe(muted ? " Микрофон выкл." : " Микрофон вкл.");
  };

  test.each(ENGINES)(
    "%s: every player and every sound of the page on the headset, nothing on the speakers",
    async (_title, olderEngine) => {
      const nickname = olderEngine ? "Дима" : "Гена";
      const listener = await signedIn(
        listenerBrowser,
        siteUrl(),
        CLUB,
        nickname,
        olderEngine ? withoutContextRouting : undefined,
      );
      try {
        await listener.getByRole("button", { name: "Настройки", exact: true }).click();
        const speakers = listener.getByRole("combobox", { name: "Динамики" });
        await eventually(() => speakers.locator("option").allTextContents()).toContain(SINKS.headset);
        await speakers.selectOption({ label: SINKS.headset });
        await listener.getByRole("button", { name: "Закрыть", exact: true }).click();
        const fromStart = mark();

        await Promise.all([setMuted(anna, false), setMuted(vova, true)]);
        await joinByCode(listener, code);
        // Аня at 200 %: amplified through the audio graph.
        const tile = listener.locator(".participant", { hasText: "Аня" });
        await tile.hover();
        await tile.getByRole("button", { name: "Громкость: Аня" }).click();
        await tile.getByRole("slider", { name: "Громкость: Аня" }).press("End");
        await eventually(() => amplified(listener, "Аня")).toBe(true);
        await eventually(() => tileStatus(listener, "Вова")).toBe("Микрофон выкл.");
        const annaHeard = await heardSince(mark(), (level) => level.samples > 48000 && level.rms > HEARD_RMS);
        expect(annaHeard.headset.rms, "Аня, amplified, on the headset").toBeGreaterThan(HEARD_RMS);

        await Promise.all([setMuted(anna, true), setMuted(vova, false)]);
        await eventually(() => tileStatus(listener, "Аня")).toBe("Микрофон выкл.");
        // Silent only until his element has been sent to the headset.
        await eventually(() => amplified(listener, "Вова")).toBe(false);
        const vovaHeard = await heardSince(mark(), (level) => level.samples > 48000 && level.rms > HEARD_RMS);
        expect(vovaHeard.headset.rms, "Вова, at 100 %, on the headset").toBeGreaterThan(HEARD_RMS);

        // Everyone quiet: whatever plays now is the page's own sound.
        await setMuted(vova, true);
        await eventually(() => tileStatus(listener, "Вова")).toBe("Микрофон выкл.");
        const deafen = listener.locator(".voice-btn.deafen");
        const cues: Array<[string, Tone[], () => Promise<void>]> = [
          ["the deafen tone", [TOGGLE_TONE], () => deafen.click()],
          ["the tone of hearing again", [TOGGLE_TONE], () => deafen.click()],
          [
            "the message cue",
            CUES.message,
            async () => {
              await anna.getByPlaceholder("Написать сообщение...").fill("слышно?");
              await anna.getByPlaceholder("Написать сообщение...").press("Enter");
            },
          ],
          ["the leave cue", CUES.leave, () => leaveRoom(vova)],
          // Вова speaks again as he comes back: more than the cue alone.
          ["the join cue", CUES.join, () => enterAgain(vova, code)],
        ];
        for (const [cue, tones, play] of cues) {
          const before = mark();
          await play();
          const heard = await heardSince(before, (level) => level.peak > HEARD_PEAK);
          expect(heard.headset.peak, `${cue} on the headset`).toBeGreaterThan(HEARD_PEAK);
          // A cue is short: all of it is on the headset once it has ended.
          await listener.waitForTimeout(400);
          const whole = sound.recordings.headset.levelSince(before.headset).energy / energyOf(tones);
          expect(whole, `${cue}, whole`).toBeGreaterThan(WHOLE);
        }

        // Back in the room Вова speaks again; once he and the listener are muted, nothing of the listener's
        // plays any more, not even silence.
        await Promise.all([setMuted(vova, true), setMuted(listener, true)]);
        await eventually(() => tileStatus(listener, "Вова")).toBe("Микрофон выкл.");
        await eventually(() => sound.streams().filter((stream) => !stream.corked)).toEqual([]);

        const speakersAll = sound.recordings.speakers.levelSince(fromStart.speakers);
        expect(speakersAll.samples, "the speakers were recorded all along").toBeGreaterThan(48000 * 5);
        expect(speakersAll.peak, "nothing of the room on the speakers").toBeLessThan(SILENT_PEAK);
      } finally {
        await listener
          .locator(".voice-btn.disconnect")
          .click()
          .catch(() => undefined);
        await listener.context().close();
      }
    },
    120000,
  );
});
