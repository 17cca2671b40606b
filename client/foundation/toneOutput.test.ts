import { describe, expect, test, vi } from "vitest";
import { createAudioOutput } from "./audioOutput";
import { createToneOutput as toneOutputOn } from "./toneOutput";

/**
 * Tones on an output of their own over the given context, which it lets rest as soon as it is released and
 * which needs no lead (how far ahead: the last test here).
 */
const createToneOutput = (makeContext: () => AudioContext) =>
  toneOutputOn({ ...createAudioOutput({ makeContext, setTimeout: (rest) => (rest(), null) }), lead: () => 0 });

/** A context that records its suspensions and resumptions; its oscillators end when the test says. */
function fakeContext() {
  const calls: string[] = [];
  const oscillators: Array<{ onended: (() => void) | null }> = [];
  const context = {
    currentTime: 4,
    destination: {},
    createGain: () => ({ connect: () => undefined }),
    running: false,
    resume: async () => {
      calls.push("resume");
      context.running = true;
    },
    // Recorded when it stops a running context (the output suspends a fresh one at once).
    suspend: async () => {
      if (context.running) calls.push("suspend");
      context.running = false;
    },
    createOscillator: () => {
      const oscillator = { onended: null };
      oscillators.push(oscillator);
      return oscillator;
    },
  };
  const end = (index: number) => oscillators[index].onended?.();
  return { context: context as unknown as AudioContext, calls, end };
}

/** Lets the output start: tones are scheduled once it plays. */
const started = () => new Promise((resolve) => setTimeout(resolve, 0));

const tones = (count: number) => (context: AudioContext) =>
  Array.from({ length: count }, () => context.createOscillator());

describe("the tone output", () => {
  test("one context for every tone, made on the first", () => {
    const { context } = fakeContext();
    const make = vi.fn(() => context);
    const output = createToneOutput(make);
    expect(make).not.toHaveBeenCalled();
    output.play(tones(2));
    output.play(tones(1));
    expect(make).toHaveBeenCalledTimes(1);
  });

  test("tones are scheduled once the output plays, from the context's current time", async () => {
    const { context, calls } = fakeContext();
    const schedule = vi.fn(() => {
      calls.push("scheduled");
      return [];
    });
    createToneOutput(() => context).play(schedule);
    expect(schedule).not.toHaveBeenCalled();
    await started();
    expect(schedule).toHaveBeenCalledWith(context, 4, expect.anything());
    expect(calls.slice(0, 2)).toEqual(["resume", "scheduled"]);
  });

  test("tones start as far ahead as the output needs to play them whole", async () => {
    const { context } = fakeContext();
    const output = { ...createAudioOutput({ makeContext: () => context }), lead: () => 0.1 };
    const schedule = vi.fn(() => []);
    toneOutputOn(output).play(schedule);
    await started();
    expect(schedule).toHaveBeenCalledWith(context, 4.1, expect.anything());
  });

  test("an output the engine does not start plays no tone, and is let go: the next tone starts it anew", async () => {
    const { context, calls } = fakeContext();
    (context as unknown as { resume: () => Promise<void> }).resume = async () => {
      calls.push("resume");
      throw new DOMException("no gesture", "NotAllowedError");
    };
    const schedule = vi.fn(() => []);
    const output = createToneOutput(() => context);
    output.play(schedule);
    await started();
    output.play(schedule);
    await started();
    expect(schedule).not.toHaveBeenCalled();
    expect(calls).toEqual(["resume", "resume"]);
  });

  test("a schedule that fails is logged, and the output rests", async () => {
    const { context, calls } = fakeContext();
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    createToneOutput(() => context).play(() => {
      throw new Error("no oscillator");
    });
    await started();
    expect(log).toHaveBeenCalledWith("Error", expect.any(Error));
    expect(calls).toEqual(["resume", "suspend"]);
    log.mockRestore();
  });

  test.each([
    ["one tone of two ended", [0], ["resume"]],
    ["both ended", [0, 1], ["resume", "suspend"]],
    ["both ended, in the other order", [1, 0], ["resume", "suspend"]],
  ])("two tones at once, %s: suspended only when nothing sounds", async (_title, ended, expected) => {
    const { context, calls, end } = fakeContext();
    createToneOutput(() => context).play(tones(2));
    await started();
    ended.forEach(end);
    expect(calls).toEqual(expected);
  });

  test("a tone after a suspension resumes the output, and it rests again when that tone ends", async () => {
    const { context, calls, end } = fakeContext();
    const output = createToneOutput(() => context);
    output.play(tones(1));
    await started();
    end(0);
    output.play(tones(1));
    await started();
    expect(calls).toEqual(["resume", "suspend", "resume"]);
    end(1);
    expect(calls).toEqual(["resume", "suspend", "resume", "suspend"]);
  });

  test("a tone that starts while another sounds keeps the output up until both ended", async () => {
    const { context, calls, end } = fakeContext();
    const output = createToneOutput(() => context);
    output.play(tones(1));
    await started();
    output.play(tones(1));
    await started();
    end(0);
    expect(calls).not.toContain("suspend");
    end(1);
    expect(calls.filter((call) => call === "suspend")).toHaveLength(1);
  });
});
