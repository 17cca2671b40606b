// What a listener's speakers get, measured: the output volume above 100 %, a player's own volume, the
// sound tab's microphone check, and noise suppression on a noise-only and a tone-plus-noise microphone.
// Speakers' microphones are generated WAV files fed as Chromium's fake capture.
import { rmSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Page } from "playwright-core";
import { joinByCode, privateRoom, rejoin } from "./privateRoom";
import { launchVoiceBrowser, signedIn, speechLike, wavFile } from "./voiceServers";
import { voiceSuite } from "./voiceSuite";
import type { TestWindow } from "./testWindow";
import { eventually } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.5.10";
const STATIC = "127.0.5.200";

/** White noise from a fixed seed, so every run hears the same. */
function noise(seed: number): (t: number) => number {
  let state = seed;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32 - 0.5;
  };
}
const NOISE_AMPLITUDE = Number(process.env.NA ?? 0.3);
const speech = wavFile("audio-speech", 6, speechLike);
const noiseOnly = wavFile(
  "audio-noise",
  6,
  (
    (n) => (t: number) =>
      NOISE_AMPLITUDE * n(t)
  )(noise(7)),
);
/**
 * Three seconds of a voice far away (16 dB below the other; a voice, so that the encoder does not take it for
 * silence as it does a quiet hiss), then two of a loud voice, again and again.
 */
const quietThenLoud = wavFile("audio-quiet-loud", 10, (t) => (t % 5 < 3 ? 0.16 : 1) * speechLike(t));
/** A voice without pauses: a steady harmonic tone at 150 Hz. */
const steadyVoice = wavFile("audio-steady", 6, (t) => {
  let value = 0;
  for (let k = 1; k <= 6; k += 1) value += Math.sin(2 * Math.PI * 150 * k * t) / k;
  return 0.2 * value;
});
const speechInNoise = wavFile(
  "audio-speech-noise",
  6,
  (
    (n) => (t: number) =>
      speechLike(t) + NOISE_AMPLITUDE * n(t)
  )(noise(11)),
);
afterAll(() =>
  [speech, noiseOnly, speechInNoise, quietThenLoud, steadyVoice].forEach((file) => rmSync(file, { force: true })),
);

const { signIn, siteUrl } = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: "Клуб Громкость",
  browserArgs: [`--use-file-for-fake-audio-capture=${speech}`],
});

/**
 * Listens in on what the page plays: every node fed by a stream and connected to a context's speakers is
 * also fed to an analyser, and every element that starts playing is remembered. `__played(element)` then
 * answers the RMS level that element's stream gets to the speakers over `ms`: through its gain stage when
 * it has one, else at the element's volume. `__bands(element, ms)` gives the power below 1 kHz and from 4 to 12 kHz.
 */
function listenToSpeakers() {
  const w = window as unknown as TestWindow;
  const taps = new Map<MediaStream, AnalyserNode>();
  const sourceOf = new WeakMap<AudioNode, MediaStream>();
  w.__playing = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
    w.__playing.push(this);
    return play.call(this);
  };
  const createSource = AudioContext.prototype.createMediaStreamSource;
  AudioContext.prototype.createMediaStreamSource = function (this: AudioContext, stream: MediaStream) {
    const source = createSource.call(this, stream);
    sourceOf.set(source, stream);
    return source;
  };
  const connect = AudioNode.prototype.connect as (this: AudioNode, ...args: unknown[]) => unknown;
  (AudioNode.prototype as unknown as { connect: typeof connect }).connect = function (
    this: AudioNode,
    target: unknown,
    ...rest: unknown[]
  ) {
    const stream = sourceOf.get(this);
    if (stream && target instanceof AudioNode) sourceOf.set(target, stream);
    if (stream && target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 4096;
      connect.call(this, analyser);
      taps.set(stream, analyser);
    }
    return connect.call(this, target, ...rest);
  };
  /** The analyser of what an element sends to the speakers, and the factor the element applies itself. */
  const measureOf = (element: HTMLMediaElement) => {
    const tap = taps.get(element.srcObject as MediaStream);
    if (tap) return { analyser: tap, factor: 1, done: () => undefined };
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    analyser.fftSize = 4096;
    context.createMediaStreamSource(element.srcObject as MediaStream).connect(analyser);
    return { analyser, factor: element.muted ? 0 : element.volume, done: () => void context.close() };
  };
  w.__played = async (element: HTMLMediaElement, ms: number) => {
    const { analyser, factor, done } = measureOf(element);
    const samples = new Float32Array(analyser.fftSize);
    let sum = 0;
    let count = 0;
    for (const end = performance.now() + ms; performance.now() < end;) {
      analyser.getFloatTimeDomainData(samples);
      for (const sample of samples) sum += sample * sample;
      count += samples.length;
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    done();
    return factor * Math.sqrt(sum / count);
  };
  w.__levels = async (element: HTMLMediaElement, ms: number) => {
    const { analyser, factor, done } = measureOf(element);
    const samples = new Float32Array(1024);
    const levels: Array<{ at: number; rms: number }> = [];
    for (const end = Date.now() + ms; Date.now() < end;) {
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const sample of samples) sum += sample * sample;
      levels.push({ at: Date.now(), rms: factor * Math.sqrt(sum / samples.length) });
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    done();
    return levels;
  };
  w.__bands = async (element: HTMLMediaElement, ms: number) => {
    const { analyser, factor, done } = measureOf(element);
    const bins = new Float32Array(analyser.frequencyBinCount);
    const hz = analyser.context.sampleRate / analyser.fftSize;
    let low = 0;
    let high = 0;
    for (const end = performance.now() + ms; performance.now() < end;) {
      analyser.getFloatFrequencyData(bins);
      bins.forEach((db, i) => {
        const power = 10 ** (db / 10);
        if (i * hz >= 100 && i * hz < 1000) low += power;
        else if (i * hz >= 4000 && i * hz < 12000) high += power;
      });
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    done();
    return { low: low * factor * factor, high: high * factor * factor };
  };
}

const db = (ratio: number) => 20 * Math.log10(ratio);

/** The RMS level at which the listener's speakers get the player `identityOf` names, over 2 s. */
const played = (page: Page, name: string, ms = 2000) =>
  page.evaluate(
    ({ name, ms }) => {
      const tile = [...document.querySelectorAll(".participant")].find(
        (t) => t.querySelector(".participant-name")?.textContent === name,
      );
      const element = [...document.querySelectorAll<HTMLAudioElement>("audio[id^='audio-']")].find(
        (e) => tile && e.id === "audio-" + (tile as HTMLElement).dataset.identity,
      );
      return element ? (window as unknown as TestWindow).__played(element, ms) : -1;
    },
    { name, ms },
  );

async function openSettings(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Настройки", exact: true }).click();
  await page.locator(".settings-modal").waitFor();
}

const closeSettings = (page: Page) => page.getByRole("button", { name: "Закрыть", exact: true }).click();

/** Sets a range control as a player would with the keyboard's Home/End and arrows; here by value. */
const setRange = (page: Page, label: string, value: number) =>
  page.getByRole("slider", { name: label }).evaluate((input: HTMLInputElement, value) => {
    input.value = String(value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, value);

describe("volumes at the listener", () => {
  let anna: Page;
  let boris: Page;
  let vova: Page;
  let code = "";

  beforeAll(async () => {
    [anna, vova] = await Promise.all([signIn("Аня"), signIn("Вова")]);
    boris = await signIn("Боря", { initScript: listenToSpeakers });
    code = await privateRoom(anna, [boris, vova]);
    await boris.waitForFunction(
      () =>
        [...document.querySelectorAll(".participant-name")].map((e) => e.textContent).join("|") ===
        "Боря (ты)|Аня|Вова",
    );
  });

  test("an output volume of 200 % is louder at the listener than 100 %", async () => {
    await eventually(() => played(boris, "Аня", 1000)).toBeGreaterThan(0.01);
    const at100 = await played(boris, "Аня", 3000);
    await openSettings(boris);
    await setRange(boris, "Динамики", 200);
    await closeSettings(boris);
    await rejoin(boris, code);
    await eventually(() => played(boris, "Аня", 1000)).toBeGreaterThan(0.01);
    const at200 = await played(boris, "Аня", 3000);
    expect(db(at200 / at100)).toBeGreaterThan(4);
  });

  test("a player's own volume of 0 silences that player, another stays audible; the reset brings it back", async () => {
    const tile = boris.locator(".participant", { hasText: "Аня" });
    await tile.hover();
    await tile.getByRole("button", { name: "Громкость: Аня" }).click();
    const slider = tile.getByRole("slider", { name: "Громкость: Аня" });
    await expect.poll(() => slider.evaluate((e) => e === document.activeElement)).toBe(true);
    await slider.press("Home");
    expect(await tile.locator(".participant-volume-value").textContent()).toBe("0%");
    await eventually(() => played(boris, "Аня", 2000)).toBeLessThan(0.0005);
    expect(await played(boris, "Вова", 2000)).toBeGreaterThan(0.01);
    expect(await boris.evaluate(() => localStorage.getItem("playerVolumes"))).toBe('{"Аня":0}');

    await tile.getByRole("button", { name: "Сбросить до 100%" }).click();
    await eventually(() => played(boris, "Аня", 1000)).toBeGreaterThan(0.01);
    expect(await boris.evaluate(() => localStorage.getItem("playerVolumes"))).toBeNull();
  });

  test("a player who mutes rests at the listener without her stream, and is heard again when she opens", async () => {
    const resting = () =>
      boris.evaluate(() => {
        const tile = [...document.querySelectorAll<HTMLElement>(".participant")].find(
          (t) => t.querySelector(".participant-name")?.textContent === "Аня",
        );
        return (
          (document.getElementById("audio-" + tile?.dataset.identity) as HTMLAudioElement | null)?.srcObject === null
        );
      });
    await anna.locator(".voice-btn.mute").click();
    await eventually(resting).toBe(true);
    // Joining a room where she is muted: her element rests from the start, and the join completes.
    await rejoin(boris, code);
    await eventually(resting).toBe(true);
    // Her capture ended with the mute; opening captures anew, and the listener plays her again.
    await anna.locator(".voice-btn.mute").click();
    await eventually(resting).toBe(false);
    await eventually(() => played(boris, "Аня", 1000)).toBeGreaterThan(0.01);
  });

  test("the sound tab's meter moves with the microphone and rests at zero while muted; the check plays back", async () => {
    const meter = boris.getByRole("meter", { name: "Уровень микрофона" });
    const level = () => meter.getAttribute("aria-valuenow").then(Number);
    await openSettings(boris);
    await eventually(level).toBeGreaterThan(20);
    await boris.getByRole("switch", { name: "Проверка микрофона" }).click();
    // The check's element: the latest element without an id that was asked to play a stream.
    const check = () =>
      boris.evaluate(() => {
        const w = window as unknown as TestWindow;
        w.__check = [...w.__playing].reverse().find((e) => !e.id && e.srcObject);
        return w.__check ? w.__played(w.__check, 1000) : -1;
      });
    await eventually(check).toBeGreaterThan(0.01);
    await closeSettings(boris);
    const stopped = boris.evaluate(() => {
      const check = (window as unknown as TestWindow).__check!;
      return { paused: check.paused, released: check.srcObject === null };
    });
    expect(await stopped).toEqual({ paused: true, released: true });

    await boris.locator(".voice-btn.mute").click();
    await openSettings(boris);
    expect(await boris.locator(".setting-row", { has: meter }).locator(".setting-description").textContent()).toBe(
      "Микрофон выкл.",
    );
    const readings: number[] = [];
    for (let i = 0; i < 10; i += 1) {
      readings.push(await level());
      await boris.waitForTimeout(150);
    }
    expect(readings.every((reading) => reading === 0)).toBe(true);
    await closeSettings(boris);
    await boris.locator(".voice-btn.mute").click();
  });
});

describe("noise suppression at the listener", () => {
  const browsers: Browser[] = [];
  afterAll(() => Promise.all(browsers.map((browser) => browser.close())));

  /** A speaker in a browser of its own whose microphone plays `file`, in the listener's room. */
  async function speakerWith(file: string, nickname: string, code: string): Promise<Page> {
    const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${file}`]);
    browsers.push(browser);
    const page = await signedIn(browser, siteUrl(), CLUB, nickname);
    await joinByCode(page, code);
    return page;
  }

  /** Switches the speaker's suppression (it applies at the next connection) and joins again. */
  async function suppression(page: Page, on: boolean, code: string): Promise<void> {
    await openSettings(page);
    const toggle = page.getByRole("switch", { name: "Подавление шума", exact: true });
    if ((await toggle.getAttribute("aria-checked")) !== String(on)) await toggle.click();
    await closeSettings(page);
    await rejoin(page, code);
  }

  test("a noise-only microphone is at least 10 dB quieter with suppression; speech in noise keeps its voice", async () => {
    const listener = await signIn("Гена", { initScript: listenToSpeakers });
    const code = await privateRoom(listener, []);
    const noisy = await speakerWith(noiseOnly, "Шум", code);
    const talker = await speakerWith(speechInNoise, "Речь", code);
    await eventually(() => listener.locator(".participant-name").allTextContents()).toEqual([
      "Гена (ты)",
      "Шум",
      "Речь",
    ]);

    const measure = async (name: string) => {
      await eventually(() => played(listener, name, 500)).toBeGreaterThanOrEqual(0);
      return listener.evaluate(
        async ({ name }) => {
          const tile = [...document.querySelectorAll(".participant")].find(
            (t) => t.querySelector(".participant-name")?.textContent === name,
          );
          const element = document.getElementById(
            "audio-" + (tile as HTMLElement).dataset.identity,
          ) as HTMLMediaElement;
          const w = window as unknown as TestWindow;
          return { rms: await w.__played(element, 3000), bands: await w.__bands(element, 3000) };
        },
        { name },
      );
    };
    await Promise.all([suppression(noisy, false, code), suppression(talker, false, code)]);
    await eventually(() => played(listener, "Шум", 1000)).toBeGreaterThan(0.01);
    const [noiseOff, talkOff] = [await measure("Шум"), await measure("Речь")];
    await Promise.all([suppression(noisy, true, code), suppression(talker, true, code)]);
    await eventually(() => played(listener, "Речь", 1000)).toBeGreaterThan(0.005);
    // RNNoise learns a new noise over a few seconds after each join: the noise-only speaker is measured last.
    const talkOn = await measure("Речь");
    const noiseOn = await measure("Шум");

    const noiseCut = db(noiseOff.rms / Math.max(noiseOn.rms, 1e-6));
    console.log(`noise-only microphone: ${noiseCut.toFixed(1)} dB quieter with suppression`);
    expect(noiseCut).toBeGreaterThanOrEqual(10);
    // The voice (below 1 kHz) keeps most of its power (RNNoise takes about 6 dB off this synthetic voice);
    // the hiss above 4 kHz loses at least 10 dB.
    expect(Math.abs(10 * Math.log10(talkOn.bands.low / talkOff.bands.low))).toBeLessThan(10);
    expect(10 * Math.log10(talkOff.bands.high / talkOn.bands.high)).toBeGreaterThanOrEqual(10);
  }, 240000);
});

/** The RMS levels at which the listener's speakers get the player `name`, every 20 ms over `ms`, with Date.now(). */
const levels = (page: Page, name: string, ms: number) =>
  page.evaluate(
    ({ name, ms }) => {
      const tile = [...document.querySelectorAll<HTMLElement>(".participant")].find(
        (t) => t.querySelector(".participant-name")?.textContent === name,
      );
      const element = document.getElementById("audio-" + tile?.dataset.identity) as HTMLAudioElement;
      return (window as unknown as TestWindow).__levels(element, ms);
    },
    { name, ms },
  );

describe("voice activation and push-to-talk's release delay at the listener", () => {
  const browsers: Browser[] = [];
  afterAll(() => Promise.all(browsers.map((browser) => browser.close())));

  /** A speaker whose microphone plays `file`, with the engine's suppression off so that nothing hides the quiet. */
  async function speakerWith(file: string, nickname: string): Promise<Page> {
    const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${file}`]);
    browsers.push(browser);
    const page = await signedIn(browser, siteUrl(), CLUB, nickname);
    await openSettings(page);
    await page.getByRole("switch", { name: "Подавление шума", exact: true }).click();
    return page;
  }

  const SILENT = 0.001;
  const share = (values: Array<{ rms: number }>, test: (rms: number) => boolean) =>
    values.filter(({ rms }) => test(rms)).length / values.length;

  test("above the threshold the other player hears the loud part, below it nothing of the quiet part", async () => {
    const listener = await signIn("Гоша", { initScript: listenToSpeakers });
    const talker = await speakerWith(quietThenLoud, "Тихоня");
    await closeSettings(talker);
    await privateRoom(listener, [talker]);
    await eventually(() => played(listener, "Тихоня", 1000)).toBeGreaterThan(0.01);

    // Without voice activation the far voice is heard between the loud parts.
    const open = await levels(listener, "Тихоня", 10000);
    const quiet = (rms: number) => rms >= SILENT && rms < 0.06;
    expect(share(open, quiet)).toBeGreaterThan(0.4);

    await openSettings(talker);
    await talker.getByRole("switch", { name: "Порог активации" }).click();
    await setRange(talker, "Порог активации", -18);
    await closeSettings(talker);
    await talker.waitForTimeout(1000);
    const gated = await levels(listener, "Тихоня", 10000);
    // The quiet half is cut, but for the short hold after each loud part; the loud half comes through.
    console.log(
      `far voice heard in ${share(open, quiet).toFixed(2)} of the time, gated ${share(gated, quiet).toFixed(2)}`,
    );
    expect(share(gated, quiet)).toBeLessThan(0.25);
    expect(share(gated, (rms) => rms < SILENT)).toBeGreaterThan(0.3);
    expect(share(gated, (rms) => rms > 0.06)).toBeGreaterThan(0.2);
    // The talker is never shown muted: he is a player who says nothing.
    expect(
      await listener.locator(".participant", { hasText: "Тихоня" }).locator(".participant-status").allTextContents(),
    ).not.toContain("Микрофон выкл.");
  }, 120000);

  test("a release delay keeps the voice after the push-to-talk key comes up, for about as long", async () => {
    const listener = await signIn("Гриша", { initScript: listenToSpeakers });
    const talker = await speakerWith(steadyVoice, "Рация");
    await talker.locator(".mode-select").selectOption("ptt");
    await closeSettings(talker);
    await privateRoom(listener, [talker]);
    await talker.locator(".participant-name", { hasText: "(ты)" }).waitFor();

    /** From the key's release at the talker until the listener hears nothing more, in ms. */
    async function tail(): Promise<number> {
      await talker.locator(".participants").click();
      await talker.keyboard.down("`");
      await eventually(() => played(listener, "Рация", 300)).toBeGreaterThan(0.01);
      const heard = levels(listener, "Рация", 2500);
      await talker.waitForTimeout(700);
      const releasedAt = await talker.evaluate(() => Date.now());
      await talker.keyboard.up("`");
      const after = (await heard).filter(({ at }) => at >= releasedAt);
      const silentFrom = after.findIndex((_, i) => after.slice(i).every((level) => level.rms < SILENT));
      expect(silentFrom).toBeGreaterThan(-1);
      return after[silentFrom].at - releasedAt;
    }

    const atOnce = await tail();
    await openSettings(talker);
    await setRange(talker, "Задержка отпускания", 400);
    await closeSettings(talker);
    const delayed = await tail();
    // The same way from key to speakers both times; the difference is the delay.
    expect(delayed - atOnce).toBeGreaterThan(250);
    expect(delayed - atOnce).toBeLessThan(650);
  }, 120000);
});
