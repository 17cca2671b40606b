import { beforeEach, describe, expect, test } from "vitest";
import { holdInputChain, openInputChain } from "./microphone";
import { FakeAudioContext, fakeMedia, fakeSuppressorLoader } from "./testing/fakes";

async function openChain(noiseSuppression: boolean) {
  const loadSuppressor = fakeSuppressorLoader();
  const chain = await openInputChain(
    { inputVolume: 100, noiseSuppression },
    { media: fakeMedia(), loadSuppressor, log: () => undefined },
  );
  const [context] = FakeAudioContext.open;
  return { chain, context, suppressor: loadSuppressor.made[0] ?? null };
}

/** The nodes the chain's current capture node feeds, up to the gain: ["suppressor", "gain"], ["gain"] or []. */
function route({ chain, context, suppressor }: Awaited<ReturnType<typeof openChain>>): string[] {
  const latest = context.sources[context.sources.length - 1];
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
      expect(suppressor?.node.connections ?? []).toEqual([]);

      holdInputChain(chain, false);
      expect(context.state).toBe("running");
      expect(context.sources).toHaveLength(2);
      expect(context.sources[0].connections).toEqual([]);
      expect(route(opened)).toEqual(open);
    },
  );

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
