import { describe, expect, test, vi } from "vitest";
import { createSounds } from "./sounds";

/** Records what the cues schedule on the audio graph. */
function fakeContext(state: AudioContextState = "running") {
  const tones: Array<{ type: string; frequency: number; start: number; stop: number; ramps: unknown[] }> = [];
  const context = {
    state,
    currentTime: 10,
    destination: {},
    resume: vi.fn(async () => {}),
    suspend: async () => {},
    createOscillator() {
      const tone = { type: "", frequency: 0, start: 0, stop: 0, ramps: [] as unknown[] };
      tones.push(tone);
      return {
        set type(value: string) {
          tone.type = value;
        },
        frequency: {
          set value(v: number) {
            tone.frequency = v;
          },
        },
        connect() {},
        start: (at: number) => (tone.start = at),
        stop: (at: number) => (tone.stop = at),
      };
    },
    createGain() {
      // Each cue tone makes its oscillator, then its gain stage.
      const gain: { tone?: { ramps: unknown[] }; gain: object; connect(): void } = {
        tone: tones[tones.length - 1],
        gain: {
          setValueAtTime: (v: number, at: number) => gain.tone?.ramps.push(["set", v, at]),
          exponentialRampToValueAtTime: (v: number, at: number) => gain.tone?.ramps.push(["ramp", v, at]),
        },
        connect() {},
      };
      return gain;
    },
  };
  return { context: context as unknown as AudioContext, tones, resume: context.resume };
}

describe("notification sounds", () => {
  test.each([
    [
      "join",
      [
        [600, 0, 0.1, 0.2, 0.01],
        [900, 0.08, 0.23, 0.2, 0.01],
      ],
    ],
    [
      "leave",
      [
        [700, 0, 0.1, 0.2, 0.01],
        [450, 0.08, 0.23, 0.2, 0.01],
      ],
    ],
    [
      "message",
      [
        [800, 0, 0.04, 0.12, 0.001],
        [1000, 0.04, 0.07, 0.1, 0.001],
      ],
    ],
  ] as const)("%s: two sine tones", async (cue, expected) => {
    const { context, tones } = fakeContext();
    createSounds(() => context).play(cue);
    // Scheduled once the output plays.
    await new Promise((resolve) => setTimeout(resolve, 0));
    // From the moment the cue starts at: the context's time, and the output's lead.
    const base = tones[0].start;
    const at = (time: unknown) => +((time as number) - base).toFixed(3);
    expect(
      tones.map((t) => [
        t.type,
        t.frequency,
        at(t.start),
        at(t.stop),
        t.ramps.map((r) => [(r as unknown[])[0], (r as unknown[])[1], at((r as unknown[])[2])]),
      ]),
    ).toEqual(
      expected.map(([f, start, end, level, floor]) => [
        "sine",
        f,
        start,
        end,
        [
          ["set", level, start],
          ["ramp", floor, end],
        ],
      ]),
    );
  });

  test("one shared output, created on first use and resumed when suspended", async () => {
    const { context, resume } = fakeContext("suspended");
    const make = vi.fn(() => context);
    const sounds = createSounds(make);
    expect(make).not.toHaveBeenCalled();
    sounds.play("join");
    sounds.play("message");
    expect(make).toHaveBeenCalledTimes(1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(resume).toHaveBeenCalled();
  });
});
