import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { MicCheck, METER_INTERVAL_MS, meterLevel, type MicCheckSettings } from "./micCheck";
import { holdInputChain, needsProcessing, openInputChain, sentTrack, setInputGate } from "./microphone";
import { createRoomMicrophone } from "./roomMicrophone";
import { FakeAudioContext, fakeMedia, FakeNode, fakeSuppressorLoader, type FakeGain } from "./testing/fakes";

const sine = (amplitude: number, length = 480) =>
  Float32Array.from({ length }, (_, i) => amplitude * Math.sin((2 * Math.PI * i) / 48));

describe("the meter's level", () => {
  test.each([
    ["silence", 0, 0],
    ["below -60 dB", 0.0005, 0],
    ["a full-scale sine (-3 dB)", 1, 95],
    ["a sine at -23 dB", 0.1, 60],
    ["a sine at -43 dB", 0.01, 30],
  ])("%s reads %i", (_title, amplitude, level) => {
    expect(meterLevel(sine(amplitude))).toBe(level);
  });

  test("moves in whole steps, so small wobbles of a steady sound change nothing", () => {
    expect(meterLevel(sine(0.1))).toBe(meterLevel(sine(0.102)));
  });
});

describe("the microphone check", () => {
  const SETTINGS: MicCheckSettings = {
    micDeviceId: "default",
    noiseSuppression: true,
    inputVolume: 100,
    outputVolume: 100,
    speakerDeviceId: "default",
    muted: false,
  };

  function setup() {
    const media = fakeMedia();
    const loadSuppressor = fakeSuppressorLoader();
    const played: string[] = [];
    const output = {
      srcObject: null as unknown,
      sinkId: "",
      play: async () => void played.push("play"),
      pause: () => void played.push("pause"),
      setSinkId: async function (this: { sinkId: string }, sinkId: string) {
        this.sinkId = sinkId;
      },
    };
    const log = vi.fn();
    const room = createRoomMicrophone();
    const check = new MicCheck({
      media,
      loadSuppressor,
      log,
      createAudio: () => output as unknown as HTMLAudioElement,
      roomMicrophone: room,
    });
    const context = () => [...FakeAudioContext.open].slice(-1)[0];
    return { check, media, loadSuppressor, output, played, log, context, room };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    FakeAudioContext.open.clear();
  });
  afterEach(() => vi.useRealTimers());

  test("hears the chosen microphone through the suppressor and the input volume, read only while watched", async () => {
    const { check, media, context, loadSuppressor } = setup();
    check.update({ ...SETTINGS, micDeviceId: "mic-2", inputVolume: 150, strongNoiseSuppression: true });
    await vi.advanceTimersByTimeAsync(0);
    expect((media.constraints[0].audio as MediaTrackConstraints).deviceId).toEqual({ exact: "mic-2" });
    const [gain, gate] = context().gains;
    expect(gain.gain.value).toBe(1.5);
    expect(loadSuppressor.made[0].node.connections).toEqual([gain]);
    expect(gain.connections).toEqual([gate]);
    expect(gate.connections).toEqual([context().analysers[0]]);

    context().analysers[0].amplitude = 0.1;
    await vi.advanceTimersByTimeAsync(METER_INTERVAL_MS * 3);
    expect(check.state.get().level).toBe(0);
    check.setWatching(true);
    await vi.advanceTimersByTimeAsync(METER_INTERVAL_MS);
    expect(check.state.get().level).toBe(60);

    const changes = vi.fn();
    check.state.subscribe(changes);
    await vi.advanceTimersByTimeAsync(METER_INTERVAL_MS * 20);
    expect(changes).not.toHaveBeenCalled();
    check.setWatching(false);
    expect(vi.getTimerCount()).toBe(0);
    check.stop();
  });

  test("a room's mute silences the check; volumes change the running chain", async () => {
    const { check, context } = setup();
    check.update(SETTINGS);
    await vi.advanceTimersByTimeAsync(0);
    const [gain, gate, playback] = context().gains;
    check.update({ ...SETTINGS, muted: true, outputVolume: 180, inputVolume: 70 });
    expect([gain.gain.value, gate.gain.value, playback.gain.value]).toEqual([0.7, 0, 1.8]);
    expect(FakeAudioContext.open.size).toBe(1);
    check.stop();
  });

  test("plays back on the chosen speakers only while switched on", async () => {
    const { check, context, output, played } = setup();
    check.update({ ...SETTINGS, speakerDeviceId: "spk-2" });
    await vi.advanceTimersByTimeAsync(0);
    const [, gate, playback] = context().gains;
    expect(gate.connections).not.toContain(playback);
    check.setPlayback(true);
    expect(gate.connections).toContain(playback);
    expect(output.sinkId).toBe("spk-2");
    expect(played[played.length - 1]).toBe("play");
    check.setPlayback(false);
    expect(gate.connections).not.toContain(playback);
    expect(played[played.length - 1]).toBe("pause");
    check.stop();
  });

  test("another microphone or suppression opens the capture again; stopping releases everything", async () => {
    const { check, media, loadSuppressor } = setup();
    const strong = { ...SETTINGS, strongNoiseSuppression: true };
    check.update(strong);
    check.update({ ...strong, inputVolume: 50 });
    await vi.advanceTimersByTimeAsync(0);
    expect(media.streams).toHaveLength(1);
    check.update({ ...strong, noiseSuppression: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(media.streams).toHaveLength(2);
    expect(media.streams[0].stopped).toBe(1);
    expect(loadSuppressor.made[0].destroyed).toBe(1);
    check.setPlayback(true);
    check.stop();
    expect(media.streams[1].stopped).toBe(1);
    expect(FakeAudioContext.open.size).toBe(0);
    expect(check.state.get()).toEqual({ level: 0, playback: false });
  });

  test("a stop while the capture opens leaves nothing open", async () => {
    const { check, media } = setup();
    check.update(SETTINGS);
    check.stop();
    await vi.advanceTimersByTimeAsync(0);
    expect(media.streams.every((stream) => stream.stopped === 1)).toBe(true);
    expect(FakeAudioContext.open.size).toBe(0);
  });

  test("a microphone that cannot be opened is one log line", async () => {
    const media = fakeMedia({ captureError: new Error("NotAllowedError") });
    const log = vi.fn();
    const check = new MicCheck({ media, loadSuppressor: fakeSuppressorLoader(), log });
    check.update(SETTINGS);
    await vi.advanceTimersByTimeAsync(0);
    expect(log.mock.calls).toEqual([["[VoiceRoom] Microphone check error:", expect.any(Error)]]);
    expect(FakeAudioContext.open.size).toBe(0);
  });

  describe("in a voice room", () => {
    /** A room connected with `capture`, its chain opened by the same code the room uses. */
    async function inRoom(capture: { micDeviceId?: string; noiseSuppression?: boolean }) {
      const parts = setup();
      const chain = await openInputChain(
        { ...capture, inputVolume: 120 },
        { media: parts.media, loadSuppressor: parts.loadSuppressor, log: parts.log },
      );
      // Open, as a room's microphone is: published through its graph at this input volume.
      chain.processed = needsProcessing(chain);
      holdInputChain(chain, false);
      parts.room.set({ current: { chain, capture } });
      const roomGain = chain.gain as unknown as FakeGain;
      const roomContext = chain.context as unknown as FakeAudioContext;
      return { ...parts, chain, roomGain, roomContext, roomOutputs: [...roomGain.connections] };
    }

    test.each([
      ["the same microphone", { micDeviceId: "mic-2", noiseSuppression: true }, { micDeviceId: "mic-2" }, true],
      ["the default, named either way", { micDeviceId: "default" }, { micDeviceId: "" }, true],
      ["another microphone", { micDeviceId: "mic-1" }, { micDeviceId: "mic-2" }, false],
      [
        "the same microphone without suppression",
        { micDeviceId: "mic-2", noiseSuppression: false },
        { micDeviceId: "mic-2" },
        false,
      ],
    ])(
      "%s: listens to the room's chain only when it captures what the check asks for",
      async (_title, capture, wanted, borrows) => {
        const { check, media, roomContext } = await inRoom(capture);
        check.update({ ...SETTINGS, ...wanted });
        await vi.advanceTimersByTimeAsync(0);
        expect(media.streams).toHaveLength(borrows ? 1 : 2);
        expect(FakeAudioContext.open.size).toBe(borrows ? 1 : 2);
        expect(roomContext.analysers).toHaveLength(borrows ? 1 : 0);
        check.stop();
      },
    );

    test("hears the room's chain after its input volume; the room's mute silences only the check", async () => {
      const { check, roomGain, roomContext } = await inRoom({ micDeviceId: "default" });
      check.update({ ...SETTINGS, inputVolume: 50 });
      await vi.advanceTimersByTimeAsync(0);
      const gate = roomGain.connections[roomGain.connections.length - 1] as FakeGain;
      expect(gate.connections).toEqual([roomContext.analysers[0]]);
      roomContext.analysers[0].amplitude = 0.1;
      check.setWatching(true);
      await vi.advanceTimersByTimeAsync(METER_INTERVAL_MS);
      expect(check.state.get().level).toBe(60);
      check.update({ ...SETTINGS, inputVolume: 50, muted: true });
      expect([roomGain.gain.value, gate.gain.value]).toEqual([1.2, 0]);
      check.stop();
    });

    test("while the room's microphone is closed its suspended chain reads as silence, not as its last sound", async () => {
      const { check, chain, roomContext } = await inRoom({});
      check.update(SETTINGS);
      await vi.advanceTimersByTimeAsync(0);
      roomContext.analysers[0].amplitude = 0.1;
      check.setWatching(true);
      const levels: number[] = [];
      for (const held of [false, true, false]) {
        holdInputChain(chain, held);
        await vi.advanceTimersByTimeAsync(METER_INTERVAL_MS);
        levels.push(check.state.get().level);
      }
      expect(levels).toEqual([60, 0, 60]);
      check.stop();
    });

    test("voice activation switched on or off in the room leaves the check listening at the gain", async () => {
      const { check, chain, roomGain, roomContext } = await inRoom({});
      sentTrack(chain);
      check.update(SETTINGS);
      await vi.advanceTimersByTimeAsync(0);
      const [gate] = roomContext.gains.slice(-2);
      const voiceGate = { node: new FakeNode(), setThreshold: vi.fn(), destroy: vi.fn() };
      setInputGate(chain, voiceGate as never);
      expect(roomGain.connections).toContain(gate);
      expect(roomGain.connections).toContain(voiceGate.node);
      setInputGate(chain, null);
      expect(roomGain.connections).toContain(gate);
      expect(roomGain.connections).not.toContain(voiceGate.node);
      expect(voiceGate.destroy).toHaveBeenCalledTimes(1);
      check.stop();
    });

    test("ending the check leaves the room's chain as it was and open", async () => {
      const { check, media, roomGain, roomContext, roomOutputs } = await inRoom({});
      check.update(SETTINGS);
      await vi.advanceTimersByTimeAsync(0);
      check.setPlayback(true);
      const [gate, playback]: FakeNode[] = roomContext.gains.slice(-2);
      check.stop();
      expect(roomGain.connections).toEqual(roomOutputs);
      expect([gate.connections, playback.connections]).toEqual([[], []]);
      expect(media.streams[0].stopped).toBe(0);
      expect(roomContext.state).toBe("running");
    });

    test("a room that connects takes over from the check's own capture; when it goes, the check captures again", async () => {
      const { check, media, room, loadSuppressor } = setup();
      check.update(SETTINGS);
      await vi.advanceTimersByTimeAsync(0);
      const own = media.streams[0];
      const chain = await openInputChain({ inputVolume: 100 }, { media, loadSuppressor, log: vi.fn() });
      room.set({ current: { chain, capture: {} } });
      await vi.advanceTimersByTimeAsync(0);
      expect(own.stopped).toBe(1);
      expect(FakeAudioContext.open).toEqual(new Set([chain.context]));
      room.set({ current: null });
      await vi.advanceTimersByTimeAsync(0);
      expect(media.streams).toHaveLength(3);
      expect(FakeAudioContext.open.size).toBe(2);
      check.stop();
      expect(media.streams[2].stopped).toBe(1);
      expect(FakeAudioContext.open).toEqual(new Set([chain.context]));
    });
  });
});
