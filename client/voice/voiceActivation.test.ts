// Voice activation and the input chain's route in a voice room on fakes: the gate, the sender that rests
// below the threshold, and the graph that runs only while a stage has work.
import { describe, expect, it, vi } from "vitest";
import { FakeAudioContext, fakeVoiceGateLoader } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes, SETTINGS } from "./testing/connection";

cleanRoomEachTest();

async function connected(settings: Parameters<typeof roomOnFakes>[0] = {}) {
  const parts = roomOnFakes(settings);
  parts.connection.start();
  await vi.runAllTimersAsync();
  const [context] = FakeAudioContext.open;
  const mic = parts.room.localParticipant.micTrack;
  const published = () => parts.room.localParticipant.published[0].track;
  return { ...parts, context, mic, published };
}

describe("voice activation", () => {
  it("with a threshold an open microphone sends only while the gate hears a voice, and is never shown muted", async () => {
    const { connection, loadVoiceGate, mic, published, context, media } = await connected({
      settings: { activationThreshold: -35 },
    });
    const [gate] = loadVoiceGate.made;
    expect(gate.thresholds).toEqual([-35]);
    // The capture itself is sent; the gate listens at the gain, and the sender rests until it opens.
    expect(published()).toBe(media.streams[0].tracks[0]);
    expect(context.gains[0].connections).toEqual([gate.node]);
    expect(context.state).toBe("running");
    expect(mic.sender.track).toBeNull();
    gate.hear(true);
    expect(mic.sender.track).toBe(published());
    gate.hear(false);
    expect(mic.sender.track).toBeNull();
    expect(mic.muted).toBe(false);
    expect(connection.getState().isMuted).toBe(false);
    connection.destroy();
    expect(gate.destroyed).toBe(1);
  });

  it("no threshold (the default): no gate, and the sender keeps its track while the microphone is open", async () => {
    const { connection, loadVoiceGate, mic, published } = await connected();
    expect(loadVoiceGate.made).toEqual([]);
    expect(mic.sender.track).toBe(published());
    connection.destroy();
  });

  it("push-to-talk takes no gate; its sender rests until a press and again after the release", async () => {
    const { connection, loadVoiceGate, mic, published } = await connected({
      settings: { pttMode: true, activationThreshold: -35 },
    });
    expect(loadVoiceGate.made).toEqual([]);
    expect(mic.sender.track).toBeNull();
    connection.microphone.pushToTalk.press();
    expect(mic.sender.track).toBe(published());
    connection.microphone.pushToTalk.release();
    expect(mic.sender.track).toBeNull();
    connection.destroy();
  });

  it("a muted open microphone's sender rests, and sends again when it opens", async () => {
    const { connection, mic } = await connected();
    connection.toggleMute();
    expect(mic.sender.track).toBeNull();
    connection.toggleMute();
    await vi.advanceTimersByTimeAsync(0);
    // Its capture ended with the mute: the new capture's track is the one sent.
    expect(mic.sender.track).toBe(mic.replaced[0]);
    connection.destroy();
  });

  it("the threshold moves in the room; switched off, the gate goes, the sender keeps the capture and the graph rests", async () => {
    const { connection, loadVoiceGate, mic, media, context } = await connected({
      settings: { activationThreshold: -35 },
    });
    const [gate] = loadVoiceGate.made;
    connection.updateSettings({ ...SETTINGS, activationThreshold: -20 });
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.thresholds).toEqual([-35, -20]);
    connection.updateSettings({ ...SETTINGS, activationThreshold: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.destroyed).toBe(1);
    expect(context.gains[0].connections).toEqual([]);
    const capture = media.streams[0].tracks[0];
    // The publication's track never changed; only the resting sender got it back.
    expect(mic.replaced).toEqual([]);
    expect(mic.sender.track).toBe(capture);
    expect(context.state).toBe("suspended");
    connection.destroy();
  });

  it("switched on in the room: the gate comes and listens, and the sender rests while it hears nothing", async () => {
    const { connection, loadVoiceGate, mic, published, context } = await connected();
    expect(published()).toBe(mic.sender.track);
    expect(context.state).toBe("suspended");
    connection.updateSettings({ ...SETTINGS, activationThreshold: -40 });
    await vi.advanceTimersByTimeAsync(0);
    const [gate] = loadVoiceGate.made;
    expect(mic.replaced).toEqual([]);
    expect(mic.sender.track).toBeNull();
    expect(context.state).toBe("running");
    gate.hear(true);
    expect(mic.sender.track).toBe(published());
    connection.destroy();
  });

  it("a gate that cannot be built is one log line, and the microphone sends everything", async () => {
    const error = new Error("no worklets");
    const { connection, log, mic, published } = await connected({
      settings: { activationThreshold: -35 },
      loadVoiceGate: fakeVoiceGateLoader(error),
    });
    expect(log).toHaveBeenCalledWith("[VoiceRoom] Voice activation unavailable, sending everything:", error);
    expect(mic.sender.track).toBe(published());
    connection.destroy();
  });
});

describe("the input chain's graph runs only while a stage has work", () => {
  it("at 100 % the capture itself is published and the graph rests; another volume routes through the gain", async () => {
    const { connection, mic, media, context, published } = await connected();
    const capture = media.streams[0].tracks[0];
    expect(published()).toBe(capture);
    expect(context.state).toBe("suspended");
    connection.updateSettings({ ...SETTINGS, inputVolume: 150 });
    await vi.advanceTimersByTimeAsync(0);
    expect(context.gains[0].gain.value).toBe(1.5);
    expect(context.state).toBe("running");
    expect(mic.replaced).toEqual([expect.objectContaining({ id: "chain-track" })]);
    connection.updateSettings({ ...SETTINGS, inputVolume: 100 });
    await vi.advanceTimersByTimeAsync(0);
    expect(mic.replaced[1]).toBe(capture);
    expect(context.state).toBe("suspended");
    connection.destroy();
  });

  it("a muted track stays muted when it is replaced", async () => {
    const { connection, mic } = await connected();
    connection.toggleMute();
    connection.updateSettings({ ...SETTINGS, inputVolume: 150 });
    await vi.advanceTimersByTimeAsync(0);
    expect(mic.replaced).toHaveLength(1);
    expect((mic.replaced[0] as MediaStreamTrack).enabled).toBe(false);
    connection.destroy();
  });
});
