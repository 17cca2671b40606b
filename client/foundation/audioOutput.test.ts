import { describe, expect, test, vi } from "vitest";
import { createAudioOutput, START_LEAD_SECONDS, outputPath, RELEASE_DELAY_MS, routeTo } from "./audioOutput";

class Node {
  connections: unknown[] = [];
  constructor(readonly name: string) {}
  connect(target: unknown) {
    this.connections.push(target);
    return target;
  }
  disconnect(target?: unknown) {
    if (target !== undefined && !this.connections.includes(target)) throw new Error("not connected");
    this.connections = target === undefined ? [] : this.connections.filter((c) => c !== target);
  }
}

/** Lets every promise the output waits on settle. */
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * Device switches that settle at once, or, `manual`, when the test says: `settle()` resolves the first one
 * under way, `fail()` rejects it. Each is recorded as "sink:" and the device in `calls`.
 */
function switches(calls: string[] = [], manual = false) {
  const asked: string[] = [];
  const pending: Array<{ resolve: () => void; reject: (error: Error) => void }> = [];
  const setSinkId = vi.fn(function (this: { sinkId: string }, sinkId: string) {
    asked.push(sinkId);
    calls.push(`sink:${sinkId}`);
    return new Promise<void>((resolve, reject) => {
      const done = () => {
        this.sinkId = sinkId;
        resolve();
      };
      if (manual) pending.push({ resolve: done, reject });
      else done();
    });
  });
  return {
    asked,
    setSinkId,
    settle: () => pending.shift()!.resolve(),
    fail: () => pending.shift()!.reject(new Error("gone")),
  };
}

interface EngineKind {
  contextRoutes: boolean;
  elementRoutes: boolean;
}

/** An audio context and an element, each able to pick its device or not, that record what they are told. */
function engine({ contextRoutes, elementRoutes }: EngineKind, { manualSwitches = false } = {}) {
  const calls: string[] = [];
  const contextSinks = switches(calls, manualSwitches);
  const elementSinks = switches(calls, manualSwitches);
  const detour = Object.assign(new Node("detour"), { stream: { id: "detour-stream" } });
  const context = {
    state: "suspended",
    sinkId: "",
    currentTime: 0,
    destination: new Node("speakers"),
    resumeError: null as Error | null,
    createMediaStreamDestination: () => detour,
    resume: vi.fn(async () => {
      calls.push("resume");
      if (context.resumeError) throw context.resumeError;
      context.state = "running";
    }),
    // Recorded when it stops a running context: a fresh one here waits suspended, as the output makes it wait.
    suspend: vi.fn(async () => {
      if (context.state === "running") calls.push("suspend");
      context.state = "suspended";
    }),
    ...(contextRoutes ? { setSinkId: contextSinks.setSinkId } : {}),
  };
  let source: unknown = null;
  const element = {
    sinkId: "",
    get srcObject() {
      return source;
    },
    set srcObject(value: unknown) {
      calls.push(value ? "source" : "no source");
      source = value;
    },
    paused: true,
    playError: null as Error | null,
    play: vi.fn(async () => {
      calls.push("play");
      if (element.playError) throw element.playError;
      element.paused = false;
    }),
    pause: vi.fn(() => {
      calls.push("pause");
      element.paused = true;
    }),
    ...(elementRoutes ? { setSinkId: elementSinks.setSinkId } : {}),
  };
  const makeElement = vi.fn(() => element as unknown as HTMLAudioElement);
  const log = vi.fn();
  const clock = { ms: 1000 };
  /** The rest after the last release waits until the test lets it happen. */
  const rests = new Set<() => void>();
  const output = createAudioOutput({
    makeContext: () => context as unknown as AudioContext,
    makeElement,
    log,
    setTimeout: (rest, ms) => {
      expect(ms).toBe(RELEASE_DELAY_MS);
      rests.add(rest);
      return rest;
    },
    clearTimeout: (rest) => rests.delete(rest as () => void),
    now: () => clock.ms,
  });
  const rest = () => {
    for (const pending of [...rests]) {
      rests.delete(pending);
      pending();
    }
  };
  const node = new Node("stage");
  /** Where the node's sound goes now, and whether the element plays it. */
  const heard = () => ({
    via: node.connections.map((target) => (target as Node).name),
    elementPlays: element.srcObject === detour.stream && !element.paused,
  });
  return {
    output,
    context,
    element,
    makeElement,
    detour,
    node,
    heard,
    calls,
    contextSinks,
    elementSinks,
    log,
    rest,
    resting: () => rests.size > 0,
    clock,
  };
}

const NEW_ENGINE = { contextRoutes: true, elementRoutes: true };
const OLD_ENGINE = { contextRoutes: false, elementRoutes: true };
const NO_ROUTING = { contextRoutes: false, elementRoutes: false };

describe("where the graph's sound leaves the page", () => {
  test.each([
    ["the default device, on any engine", "", NEW_ENGINE, "context"],
    ["the default device, on an engine that routes only elements", "", OLD_ENGINE, "context"],
    ["a chosen device, where the context can be routed", "headset", NEW_ENGINE, "context"],
    ["a chosen device, where only elements can be routed", "headset", OLD_ENGINE, "element"],
    ["a chosen device, where nothing can be routed: the default it is", "headset", NO_ROUTING, "context"],
  ] as const)("%s", (_title, sinkId, routing, path) => {
    expect(outputPath(sinkId, routing)).toBe(path);
  });
});

describe("the page's audio output", () => {
  test.each([
    ["a new engine on the default device", NEW_ENGINE, "", ["speakers"], false, [], []],
    [
      "a new engine on a chosen device: the context is routed",
      NEW_ENGINE,
      "headset",
      ["speakers"],
      false,
      ["headset"],
      [],
    ],
    ["an older engine on the default device: no element", OLD_ENGINE, "", ["speakers"], false, [], []],
    [
      "an older engine on a chosen device: through the element",
      OLD_ENGINE,
      "headset",
      ["detour"],
      true,
      [],
      ["headset"],
    ],
    ["an engine that routes nothing: the default device", NO_ROUTING, "headset", ["speakers"], false, [], []],
  ] as const)("%s", async (_title, routing, sinkId, via, elementPlays, contextAsked, elementAsked) => {
    const { output, node, heard, contextSinks, elementSinks, makeElement } = engine(routing);
    output.route(sinkId);
    output.connect(node as unknown as AudioNode);
    output.hold();
    await settled();
    expect(heard()).toEqual({ via, elementPlays });
    expect(contextSinks.asked).toEqual(contextAsked);
    expect(elementSinks.asked).toEqual(elementAsked);
    // A new engine never makes the element.
    if (routing.contextRoutes) expect(makeElement).not.toHaveBeenCalled();
  });

  test("the element gets its source before its device, and plays once the switch has settled", async () => {
    const { output, node, calls, elementSinks, element } = engine(OLD_ENGINE, { manualSwitches: true });
    output.route("headset");
    output.connect(node as unknown as AudioNode);
    output.hold();
    await settled();
    expect(calls).toEqual(["resume", "source", "sink:headset"]);
    expect(element.play).not.toHaveBeenCalled();
    elementSinks.settle();
    await settled();
    expect(calls).toEqual(["resume", "source", "sink:headset", "play"]);
  });

  test("a context made while nothing holds the output is suspended at once, as it would play", async () => {
    const { output, context } = engine(NEW_ENGINE);
    context.state = "running";
    const made = output.context();
    await settled();
    expect(made.state).toBe("suspended");
  });

  test("a context runs once its switch to the chosen device has settled", async () => {
    const { output, node, calls, contextSinks } = engine(NEW_ENGINE, { manualSwitches: true });
    output.route("headset");
    output.connect(node as unknown as AudioNode);
    output.hold();
    await settled();
    // Until then Chromium would play it on the default device.
    expect(calls).toEqual(["sink:headset"]);
    contextSinks.settle();
    await settled();
    expect(calls).toEqual(["sink:headset", "resume"]);
  });

  test("a hold taken while the output starts settles once it plays, as the first does", async () => {
    const { output, node, elementSinks } = engine(OLD_ENGINE, { manualSwitches: true });
    output.route("headset");
    output.connect(node as unknown as AudioNode);
    const settledHolds: string[] = [];
    void output.hold().refused.then(() => settledHolds.push("first"));
    void output.hold().refused.then(() => settledHolds.push("second"));
    await settled();
    expect(settledHolds).toEqual([]);
    elementSinks.settle();
    await settled();
    expect(settledHolds).toEqual(["first", "second"]);
  });

  test("released and rested before the element's switch settled: it does not play", async () => {
    const { output, node, elementSinks, element, rest } = engine(OLD_ENGINE, { manualSwitches: true });
    output.route("headset");
    output.connect(node as unknown as AudioNode);
    output.hold().release();
    await settled();
    rest();
    elementSinks.settle();
    await settled();
    expect(element.play).not.toHaveBeenCalled();
    expect(element.srcObject).toBeNull();
  });

  test("an older engine follows the device while it plays: to the element and back, nothing connected twice", async () => {
    const { output, node, heard, element, elementSinks } = engine(OLD_ENGINE);
    output.connect(node as unknown as AudioNode);
    output.hold();
    await settled();
    expect(heard()).toEqual({ via: ["speakers"], elementPlays: false });
    output.route("headset");
    await settled();
    expect(heard()).toEqual({ via: ["detour"], elementPlays: true });
    output.route("speakers-2");
    await settled();
    expect(elementSinks.asked).toEqual(["headset", "speakers-2"]);
    expect(heard()).toEqual({ via: ["detour"], elementPlays: true });
    output.route("");
    expect(heard()).toEqual({ via: ["speakers"], elementPlays: false });
    // Back on the default device the element holds no stream, so it keeps no output stream running.
    expect(element.srcObject).toBeNull();
  });

  test("a node connected later goes where the others are", () => {
    const { output, detour } = engine(OLD_ENGINE);
    output.route("headset");
    const first = new Node("first");
    const later = new Node("later");
    output.connect(first as unknown as AudioNode);
    output.connect(later as unknown as AudioNode);
    expect([first.connections, later.connections]).toEqual([[detour], [detour]]);
  });

  test("a node taken off stays off when the device changes", () => {
    const { output, node, context } = engine(OLD_ENGINE);
    const unplug = output.connect(node as unknown as AudioNode);
    unplug();
    output.route("headset");
    expect(node.connections).toEqual([]);
    expect(context.destination.connections).toEqual([]);
  });

  describe("it rests while nobody holds it", () => {
    test.each([
      ["a new engine", NEW_ENGINE, ["sink:headset", "resume", "suspend", "resume"]],
      [
        "an older engine on a chosen device",
        OLD_ENGINE,
        ["resume", "source", "sink:headset", "play", "suspend", "pause", "no source", "resume", "source", "play"],
      ],
    ] as const)(
      "%s: started by the first hold, rested by the last release, started again",
      async (_t, routing, expected) => {
        const { output, node, calls, element, detour, rest, resting } = engine(routing);
        output.route("headset");
        output.connect(node as unknown as AudioNode);
        const first = output.hold();
        const second = output.hold();
        first.release();
        first.release();
        await settled();
        expect(resting()).toBe(false);
        second.release();
        await settled();
        // It plays on a little, for what is still on its way.
        expect(calls).not.toContain("suspend");
        rest();
        expect(element.srcObject).toBeNull();
        output.hold();
        await settled();
        expect(calls).toEqual(expected);
        if (!routing.contextRoutes) expect(element.srcObject).toBe(detour.stream);
      },
    );

    test("a hold while it plays on after the last release keeps it playing: no rest, no new start", async () => {
      const { output, node, calls, rest, resting } = engine(OLD_ENGINE);
      output.route("headset");
      output.connect(node as unknown as AudioNode);
      output.hold().release();
      await settled();
      const hold = output.hold();
      expect(resting()).toBe(false);
      expect(await hold.refused).toBe(false);
      rest();
      expect(calls).toEqual(["resume", "source", "sink:headset", "play"]);
    });

    test("a device chosen while it rests is taken up, and the element starts only with the next hold", async () => {
      const { output, node, heard, element, elementSinks } = engine(OLD_ENGINE);
      output.connect(node as unknown as AudioNode);
      output.route("headset");
      await settled();
      expect(heard()).toEqual({ via: ["detour"], elementPlays: false });
      // An element without its source is not switched: Chromium would play its next source on the default.
      expect(elementSinks.asked).toEqual([]);
      expect(element.play).not.toHaveBeenCalled();
      output.hold();
      await settled();
      expect(elementSinks.asked).toEqual(["headset"]);
      expect(element.play).toHaveBeenCalledTimes(1);
    });
  });

  describe("how far ahead a sound starts to be heard whole", () => {
    test.each([
      ["a context that has just started", NEW_ENGINE, 0, START_LEAD_SECONDS],
      ["an element that has just started", OLD_ENGINE, 0, START_LEAD_SECONDS],
      ["an element that started 60 ms ago", OLD_ENGINE, 60, START_LEAD_SECONDS - 0.06],
      ["a context that has played a while", NEW_ENGINE, 500, 0],
    ] as const)("%s", async (_title, routing, playedMs, lead) => {
      const { output, node, clock } = engine(routing);
      output.route("headset");
      output.connect(node as unknown as AudioNode);
      await output.hold().refused;
      clock.ms += playedMs;
      expect(output.lead()).toBeCloseTo(lead, 6);
    });

    test("a resting output has no lead: the next hold starts it anew", async () => {
      const { output, node, rest } = engine(OLD_ENGINE);
      output.route("headset");
      output.connect(node as unknown as AudioNode);
      const hold = output.hold();
      await hold.refused;
      hold.release();
      rest();
      expect(output.lead()).toBe(0);
    });
  });

  describe("an engine that will not play yet", () => {
    test.each([
      [
        "the context does not start: the element is left alone",
        "resumeError",
        ["resume", "source", "sink:headset", "play"],
      ],
      ["the element does not play", "playError", ["resume", "play"]],
    ] as const)("%s: the hold says so, and resuming tries again", async (_title, fault, again) => {
      const { output, node, context, element, calls } = engine(OLD_ENGINE);
      output.route("headset");
      output.connect(node as unknown as AudioNode);
      const refusal = new DOMException("no gesture", "NotAllowedError");
      if (fault === "resumeError") context.resumeError = refusal;
      else element.playError = refusal;
      const hold = output.hold();
      expect(await hold.refused).toBe(true);
      if (fault === "resumeError") expect(element.srcObject).toBeNull();
      calls.length = 0;
      context.resumeError = null;
      element.playError = null;
      output.resume();
      await settled();
      expect(calls).toEqual(again);
    });

    test("an output that plays: the hold is not refused; resuming a resting output starts nothing", async () => {
      const { output, node, calls } = engine(NEW_ENGINE);
      output.connect(node as unknown as AudioNode);
      const hold = output.hold();
      expect(await hold.refused).toBe(false);
      hold.release();
      calls.length = 0;
      output.resume();
      expect(calls).toEqual([]);
    });
  });
});

describe("sending a target to a device", () => {
  const target = () => {
    const sinks = switches([], true);
    return { sinks, element: { sinkId: "", setSinkId: sinks.setSinkId } };
  };

  test("asked once per device, also while the switch is still under way", () => {
    const { sinks, element } = target();
    routeTo(element, "headset");
    routeTo(element, "headset");
    expect(sinks.asked).toEqual(["headset"]);
  });

  test("back to the default before the first switch has finished: it ends on the default", () => {
    const { sinks, element } = target();
    routeTo(element, "headset");
    routeTo(element, "");
    sinks.settle();
    sinks.settle();
    expect(sinks.asked).toEqual(["headset", ""]);
  });

  test("a target on the default device is not asked to go there", () => {
    const { sinks, element } = target();
    routeTo(element, "");
    expect(sinks.asked).toEqual([]);
  });

  test("a failed switch is logged and tried again by the next call", async () => {
    const { sinks, element } = target();
    const log = vi.fn();
    routeTo(element, "headset", log);
    sinks.fail();
    await Promise.resolve();
    await Promise.resolve();
    expect(log).toHaveBeenCalledWith("[VoiceRoom] Output device error:", expect.any(Error));
    routeTo(element, "headset", log);
    expect(sinks.asked).toEqual(["headset", "headset"]);
  });

  test("a failed switch leaves the target where it was: back to the default goes on from there", async () => {
    const { sinks, element } = target();
    routeTo(element, "headset");
    sinks.settle();
    routeTo(element, "gone", vi.fn());
    sinks.fail();
    await settled();
    routeTo(element, "headset");
    routeTo(element, "");
    expect(sinks.asked).toEqual(["headset", "gone", ""]);
  });

  test("a target that cannot pick its device is left alone", () => {
    expect(() => routeTo({}, "headset")).not.toThrow();
  });
});
