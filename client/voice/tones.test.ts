import { describe, expect, test, vi } from "vitest";
import { createSounds } from "../foundation/sounds";
import { createAudioOutput } from "../foundation/audioOutput";
import { createToneOutput } from "../foundation/toneOutput";
import { FakeAudioContext } from "./testing/fakes";
import { playTone, TONE_LEVEL, TONE_SECONDS } from "./tones";

/** Lets the output start: tones are scheduled once it plays. */
const started = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the mute and deafen tones", () => {
  function output() {
    const contexts: FakeAudioContext[] = [];
    const make = () => {
      const context = new FakeAudioContext({});
      context.currentTime = 7;
      contexts.push(context);
      return context as unknown as AudioContext;
    };
    // It rests as soon as it is released.
    const setTimeout = (rest: () => void) => (rest(), null);
    // How far ahead a tone starts is the output's own: see its tests.
    const output = { ...createAudioOutput({ makeContext: make, setTimeout }), lead: () => 0 };
    return { output: createToneOutput(output), contexts };
  }

  test.each([300, 500, 200, 400])("%i Hz: a sine at a tenth of full scale for 0.1 s from now", async (frequency) => {
    const { output: tones, contexts } = output();
    playTone(frequency, tones);
    await started();
    const [context] = contexts;
    const [oscillator] = context.oscillators;
    // Every tone passes one node of the tones on its way to the speakers.
    const [allTones, gain] = context.gains;
    expect([oscillator.type, oscillator.frequency.value, oscillator.startedAt, oscillator.stoppedAt]).toEqual([
      "sine",
      frequency,
      7,
      7 + TONE_SECONDS,
    ]);
    expect(gain.gain.value).toBe(TONE_LEVEL);
    expect(oscillator.connections).toEqual([gain]);
    expect(gain.connections).toEqual([allTones]);
    expect(allTones.connections).toEqual([context.destination]);
  });

  test("toggles one after the other share one output, which rests between the tones", async () => {
    const { output: tones, contexts } = output();
    playTone(300, tones);
    await started();
    contexts[0].oscillators[0].onended?.();
    await started();
    expect(contexts[0].state).toBe("suspended");
    playTone(500, tones);
    await started();
    expect(contexts).toHaveLength(1);
    expect(contexts[0].state).toBe("running");
    expect(contexts[0].oscillators).toHaveLength(2);
  });

  test("without an audio output the toggle goes on silently", () => {
    const failing = createToneOutput(
      createAudioOutput({
        makeContext: () => {
          throw new Error("no audio device");
        },
      }),
    );
    expect(() => playTone(300, failing)).not.toThrow();
  });

  test("the notification cues and these tones share the app's one output", async () => {
    const made: FakeAudioContext[] = [];
    vi.stubGlobal(
      "AudioContext",
      class extends FakeAudioContext {
        constructor() {
          super({});
          made.push(this);
        }
      },
    );
    try {
      createSounds().play("join");
      playTone(300);
      await started();
      expect(made).toHaveLength(1);
      expect(made[0].oscillators).toHaveLength(3);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
