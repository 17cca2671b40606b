import { beforeEach, describe, expect, test } from "vitest";
import {
  holdInputChain,
  microphoneConstraints,
  needsProcessing,
  openInputChain,
  sentTrack,
  setInputGate,
  syncInputGraph,
} from "./microphone";
import { FakeAudioContext, fakeMedia, fakeSuppressorLoader } from "./testing/fakes";

/** A chain whose published sound is processed, with or without RNNoise (strong suppression). */
async function openChain(strong: boolean, inputVolume = 100) {
  const loadSuppressor = fakeSuppressorLoader();
  const chain = await openInputChain(
    { inputVolume, strongNoiseSuppression: strong },
    { media: fakeMedia(), loadSuppressor, log: () => undefined },
  );
  const [context] = FakeAudioContext.open;
  chain.processed = true;
  holdInputChain(chain, false);
  return { chain, context, suppressor: loadSuppressor.made[0] ?? null };
}

/** The nodes the chain's current capture node feeds, up to the gain: ["suppressor", "gain"], ["gain"] or []. */
function route({ chain, context, suppressor }: Awaited<ReturnType<typeof openChain>>): string[] {
  const latest = context.sources[context.sources.length - 1];
  // A resting graph has let go of its capture node.
  if (chain.source === null) return latest?.connections.length ? ["elsewhere"] : [];
  expect(chain.source).toBe(latest);
  const [gain] = context.gains;
  const fed = latest.connections;
  if (fed.length === 0) return [];
  if (suppressor && fed[0] === suppressor.node && suppressor.node.connections[0] === gain)
    return ["suppressor", "gain"];
  return fed[0] === gain ? ["gain"] : ["elsewhere"];
}

beforeEach(() => FakeAudioContext.open.clear());

describe("holding the input chain while the microphone is closed", () => {
  test.each([
    ["through RNNoise", true, ["suppressor", "gain"]],
    ["without RNNoise", false, ["gain"]],
  ])(
    "%s: closed, nothing runs; opened, a fresh capture node runs the same route",
    async (_title, suppression, open) => {
      const opened = await openChain(suppression);
      const { chain, context, suppressor } = opened;
      expect(context.state).toBe("running");
      expect(route(opened)).toEqual(open);

      holdInputChain(chain, true);
      expect(context.state).toBe("suspended");
      expect(chain.held).toBe(true);
      expect(route(opened)).toEqual([]);
      // Nothing feeds RNNoise, whose context is suspended; its link to the gain stays for the next opening.
      expect(suppressor?.node.connections ?? [context.gains[0]]).toEqual([context.gains[0]]);

      holdInputChain(chain, false);
      expect(context.state).toBe("running");
      expect(context.sources).toHaveLength(2);
      expect(context.sources[0].connections).toEqual([]);
      expect(route(opened)).toEqual(open);
    },
  );

  test("an unprocessed chain rests while open until a check listens, and its capture's own track is sent", async () => {
    const opened = await openChain(false);
    const { chain, context } = opened;
    chain.processed = false;
    syncInputGraph(chain);
    expect(context.state).toBe("suspended");
    expect(chain.source).toBeNull();
    expect(sentTrack(chain)).toBe(chain.stream!.getAudioTracks()[0]);
    chain.listeners = 1;
    syncInputGraph(chain);
    expect(context.state).toBe("running");
    expect(route(opened)).toEqual(["gain"]);
    holdInputChain(chain, true);
    expect(context.state).toBe("suspended");
  });

  test("holding twice, or opening an open chain, changes nothing", async () => {
    const opened = await openChain(true);
    const { chain, context } = opened;
    holdInputChain(chain, false);
    expect(context.sources).toHaveLength(1);
    holdInputChain(chain, true);
    holdInputChain(chain, true);
    expect(context.state).toBe("suspended");
    holdInputChain(chain, false);
    holdInputChain(chain, false);
    expect(context.sources).toHaveLength(2);
    expect(route(opened)).toEqual(["suppressor", "gain"]);
  });
});

describe("what the published sound needs", () => {
  test.each([
    ["nothing at 100 % without RNNoise or voice activation", false, 100, false, false],
    ["the gain stage at another input volume", false, 150, false, true],
    ["RNNoise", true, 100, false, true],
    ["not the voice gate, which only listens", false, 100, true, false],
  ])("%s", async (_title, strong, volume, gated, needed) => {
    const { chain } = await openChain(strong, volume);
    if (gated) setInputGate(chain, { node: {}, setThreshold: () => undefined, destroy: () => undefined } as never);
    expect(needsProcessing(chain)).toBe(needed);
  });

  test.each([
    [{}, { noiseSuppression: true, echoCancellation: true }],
    [
      { noiseSuppression: false, echoCancellation: false },
      { noiseSuppression: false, echoCancellation: false },
    ],
    [{ strongNoiseSuppression: true }, { noiseSuppression: true, echoCancellation: true }],
  ])("the engine's own processing for %o", (settings, expected) => {
    expect(microphoneConstraints(settings).audio).toMatchObject({ ...expected, autoGainControl: false });
  });
});
