import { describe, expect, test, vi } from "vitest";
import { binaryUrl, loadNoiseSuppressor, wantedSuppressor } from "./noiseSuppressor";
import { fakeSuppressorLoader } from "./testing/fakes";

describe("the RNNoise binary", () => {
  test.each([
    ["an engine with WebAssembly SIMD gets the SIMD build", true, /rnnoise_simd.*\.wasm$/],
    ["an engine without it gets the plain build", false, /rnnoise(?!_simd).*\.wasm$/],
  ])("%s", (_title, simd, url) => {
    expect(binaryUrl(() => simd)).toMatch(url);
  });

  test("this test engine's own answer is a real validation, not a constant", () => {
    expect(binaryUrl()).toMatch(/rnnoise_simd/);
  });
});

describe("loading", () => {
  test.each([
    ["a context at another rate", { sampleRate: 44100, audioWorklet: {} }, /sample rate 44100/],
    ["an engine without audio worklets", { sampleRate: 48000 }, /no audio worklets/],
  ])("%s is refused before anything is read", async (_title, context, reason) => {
    await expect(loadNoiseSuppressor(context as unknown as BaseAudioContext)).rejects.toThrow(reason);
  });

  test("a suppressor that is not wanted is not loaded", async () => {
    const load = fakeSuppressorLoader();
    const log = vi.fn();
    expect(await wantedSuppressor(false, {} as BaseAudioContext, load, log)).toBeNull();
    expect(load.made).toEqual([]);
    expect(log).not.toHaveBeenCalled();
  });

  test("a failure is one log line and no suppressor", async () => {
    const failure = new Error("Wasm code generation disallowed by embedder");
    const log = vi.fn();
    expect(await wantedSuppressor(true, {} as BaseAudioContext, fakeSuppressorLoader(failure), log)).toBeNull();
    expect(log.mock.calls).toEqual([["[VoiceRoom] Noise suppressor unavailable, using the built-in one:", failure]]);
  });
});
