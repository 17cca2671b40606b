import { DisconnectReason, RoomEvent } from "livekit-client";
import { describe, expect, it, test, vi } from "vitest";
import { FakeAudioContext, FakeRoom, fakeMedia, fakeSuppressorLoader } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes, SETTINGS } from "./testing/connection";
import type { VoiceRoomConnection } from "./voiceRoomConnection";

cleanRoomEachTest();

describe("the capture and its input chain", () => {
  it("publishes the microphone through the input chain and reports the count", async () => {
    const onParticipantCountChange = vi.fn();
    const onParticipantsChange = vi.fn();
    const room = new FakeRoom();
    room.addRemote("b", "Боря");
    const { connection, media, log } = roomOnFakes({
      room,
      settings: { inputVolume: 150, micDeviceId: "mic-2", noiseSuppression: false },
      callbacks: { onParticipantCountChange, onParticipantsChange },
    });
    connection.start();
    await vi.runAllTimersAsync();

    expect(connection.getState()).toMatchObject({ status: "connected", connected: true, error: null });
    expect(media.constraints[0]).toEqual({
      audio: {
        noiseSuppression: false,
        echoCancellation: true,
        autoGainControl: false,
        sampleRate: 48000,
        channelCount: 1,
        deviceId: { exact: "mic-2" },
      },
    });
    const [context] = FakeAudioContext.open;
    // At 48 kHz, rendering into no device where the engine allows it: nothing of it is played.
    expect(context.options).toEqual({ sampleRate: 48000, sinkId: { type: "none" } });
    expect(context.gains[0].gain.value).toBe(1.5);
    expect(room.localParticipant.published[0].options).toMatchObject({
      name: "microphone",
      source: "microphone",
      audioPreset: { maxBitrate: 64000 },
      dtx: true,
      red: true,
    });
    expect(onParticipantCountChange).toHaveBeenLastCalledWith(2);
    expect(log).toHaveBeenCalledWith("[VoiceRoom] Connected, initial count=2");
    expect(
      onParticipantsChange.mock.lastCall![0].map((p: { identity: string; isVeriv: boolean }) => [
        p.identity,
        p.isVeriv,
      ]),
    ).toEqual([
      ["me", true],
      ["b", false],
    ]);

    connection.updateSettings({ ...SETTINGS, inputVolume: 50 });
    expect(context.gains[0].gain.value).toBe(0.5);
  });

  test.each([
    ["RNNoise sits between capture and gain, after the engine's own", undefined, true],
    ["RNNoise cannot load: the engine's own suppression, and one log line", new Error("no worklets"), false],
  ])("strong noise suppression on: %s", async (_title, loadError, suppressed) => {
    const { connection, media, log, loadSuppressor } = roomOnFakes({
      loadSuppressor: fakeSuppressorLoader(loadError),
      settings: { strongNoiseSuppression: true },
    });
    connection.start();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connected");
    expect((media.constraints[0].audio as MediaTrackConstraints).noiseSuppression).toBe(true);
    const [context] = FakeAudioContext.open;
    const [suppressor] = loadSuppressor.made;
    if (suppressed) {
      expect(context.sources[0].connections).toEqual([suppressor.node]);
      expect(suppressor.node.connections).toEqual([context.gains[0]]);
    } else {
      // Nothing of the graph has work: the capture itself is published, and the graph rests.
      expect(context.sources).toEqual([]);
      expect(context.state).toBe("suspended");
    }
    const fallbackLines = log.mock.calls.filter(([line]) => String(line).includes("Noise suppressor"));
    expect(fallbackLines).toEqual(
      suppressed ? [] : [["[VoiceRoom] Noise suppressor unavailable, using the built-in one:", loadError]],
    );

    connection.destroy();
    expect(suppressor?.destroyed ?? 0).toBe(suppressed ? 1 : 0);
    expect(context.state).toBe("closed");
    expect(media.streams[0].stopped).toBe(1);
  });

  test.each([
    ["an open microphone", false],
    ["push-to-talk", true],
  ])("with %s, the input chain and its RNNoise run only while the microphone is open", async (_title, pttMode) => {
    const { connection, loadSuppressor } = roomOnFakes({ settings: { pttMode, strongNoiseSuppression: true } });
    connection.start();
    await vi.runAllTimersAsync();
    const [context] = FakeAudioContext.open;
    const [suppressor] = loadSuppressor.made;
    const routed = () => !!context.sources[context.sources.length - 1]?.connections.includes(suppressor.node);
    const running = () => {
      expect(context.state === "running").toBe(routed());
      return routed();
    };
    expect(running()).toBe(!pttMode);
    if (pttMode) connection.microphone.pushToTalk.press();
    else connection.toggleMute();
    expect(running()).toBe(pttMode);
    if (pttMode) connection.microphone.pushToTalk.release();
    else connection.toggleMute();
    // An open microphone captures anew after its mute.
    await vi.advanceTimersByTimeAsync(0);
    expect(running()).toBe(!pttMode);
    // RNNoise keeps its link to the gain; only the capture's node comes and goes.
    expect(suppressor.node.connections).toHaveLength(1);
    connection.destroy();
  });

  describe("the capture while the microphone is closed", () => {
    const live = (media: ReturnType<typeof fakeMedia>) => media.streams.filter((stream) => stream.stopped === 0);

    it("push-to-talk keeps one capture across presses and releases", async () => {
      const { connection, media } = roomOnFakes({ settings: { pttMode: true } });
      connection.start();
      await vi.runAllTimersAsync();
      for (let i = 0; i < 3; i++) {
        connection.microphone.pushToTalk.press();
        connection.microphone.pushToTalk.release();
      }
      await vi.advanceTimersByTimeAsync(0);
      expect(media.streams).toHaveLength(1);
      expect(live(media)).toHaveLength(1);
      connection.destroy();
    });

    it("a muted open microphone ends its capture and captures the same device anew when opened", async () => {
      const { connection, media, room } = roomOnFakes({ settings: { micDeviceId: "mic-2", noiseSuppression: false } });
      connection.start();
      await vi.runAllTimersAsync();
      const [context] = FakeAudioContext.open;
      connection.toggleMute();
      expect(live(media)).toHaveLength(0);
      expect(context.state).toBe("suspended");
      connection.toggleMute();
      await vi.advanceTimersByTimeAsync(0);
      expect(live(media)).toHaveLength(1);
      expect(media.constraints[1]).toEqual(media.constraints[0]);
      // Unprocessed, the new capture's own track goes onto the same publication, which the graph never joins.
      expect(context.state).toBe("suspended");
      expect(room.localParticipant.published).toHaveLength(1);
      const [, fresh] = media.streams;
      expect(room.localParticipant.micTrack.replaced).toEqual([fresh.tracks[0]]);
      expect(room.localParticipant.micTrack.sender.track).toBe(fresh.tracks[0]);
      connection.destroy();
    });

    test.each([
      ["muted again before the capture arrives", (c: VoiceRoomConnection) => c.toggleMute(), 0],
      [
        "switched to push-to-talk before it arrives",
        (c: VoiceRoomConnection) => c.updateSettings({ ...SETTINGS, pttMode: true }),
        1,
      ],
      ["torn down before it arrives", (c: VoiceRoomConnection) => c.destroy(), 0],
    ])("opened, then %s: the captures left running are what the state needs", async (_title, next, liveAfter) => {
      const { connection, media } = roomOnFakes();
      connection.start();
      await vi.runAllTimersAsync();
      connection.toggleMute();
      connection.toggleMute();
      next(connection);
      await vi.advanceTimersByTimeAsync(0);
      expect(live(media)).toHaveLength(liveAfter);
      connection.destroy();
      expect(live(media)).toHaveLength(0);
    });

    it("a capture that fails on opening leaves the microphone shown muted", async () => {
      const media = fakeMedia();
      const { connection, log } = roomOnFakes({ media });
      connection.start();
      await vi.runAllTimersAsync();
      connection.toggleMute();
      media.getUserMedia = async () => {
        throw new Error("device gone");
      };
      connection.toggleMute();
      await vi.advanceTimersByTimeAsync(0);
      expect(connection.isMuted()).toBe(true);
      expect(log).toHaveBeenCalledWith("[VoiceRoom] Microphone error:", expect.any(Error));
      connection.destroy();
    });

    test.each([
      ["says so at each refusal", false, 2],
      ["says nothing once the room is gone", true, 0],
    ])("a device that refuses to open again %s", async (_title, leaves, told) => {
      const media = fakeMedia();
      const onMuteChange = vi.fn();
      const { connection, showToast } = roomOnFakes({ media, callbacks: { onMuteChange } });
      connection.start();
      await vi.runAllTimersAsync();
      connection.toggleMute();
      let refuse = () => undefined as void;
      media.getUserMedia = () =>
        new Promise((_resolve, reject) => {
          refuse = () => reject(new DOMException("Could not start audio source", "NotReadableError"));
        });
      for (let attempt = 0; attempt < 2; attempt++) {
        connection.toggleMute();
        if (leaves) connection.destroy();
        refuse();
        await vi.advanceTimersByTimeAsync(0);
      }
      expect(showToast.mock.calls).toEqual(Array(told).fill(["Не удалось включить микрофон", "error"]));
      if (!leaves) {
        expect(connection.isMuted()).toBe(true);
        expect(onMuteChange.mock.calls.slice(-2)).toEqual([[false], [true]]);
      }
      connection.destroy();
    });
  });

  test.each([
    [
      "a push-to-talk press and release",
      true,
      (c: VoiceRoomConnection) => c.microphone.pushToTalk.press(),
      (c: VoiceRoomConnection) => c.microphone.pushToTalk.release(),
    ],
    ["a mute toggle", false, (c: VoiceRoomConnection) => c.toggleMute(), (c: VoiceRoomConnection) => c.toggleMute()],
  ])(
    "%s: the published track follows within the call, before the LiveKit client's mute settles",
    async (_title, pttMode, open, close) => {
      const { connection, room } = roomOnFakes({ settings: { pttMode } });
      connection.start();
      await vi.runAllTimersAsync();
      const [{ track }] = room.localParticipant.published;
      // Opened first in push-to-talk; muted first with an open microphone.
      const first = pttMode ? open : close;
      const second = pttMode ? close : open;
      first(connection);
      expect(track.enabled).toBe(pttMode);
      second(connection);
      expect(track.enabled).toBe(!pttMode);
      connection.destroy();
    },
  );

  it("noise suppression off: neither RNNoise nor the engine's suppression", async () => {
    const { connection, media, loadSuppressor } = roomOnFakes({ settings: { noiseSuppression: false } });
    connection.start();
    await vi.runAllTimersAsync();
    expect(loadSuppressor.made).toEqual([]);
    expect((media.constraints[0].audio as MediaTrackConstraints).noiseSuppression).toBe(false);
  });

  it("falls back to the client's own microphone when capture is denied", async () => {
    const { connection, room, log } = roomOnFakes({
      media: fakeMedia({ captureError: new Error("NotAllowedError") }),
      settings: { micDeviceId: "mic-2" },
    });
    connection.start();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connected");
    expect(log).toHaveBeenCalledWith("[VoiceRoom] Microphone error:", expect.any(Error));
    expect(room.localParticipant.micEnabledWith).toEqual([
      { noiseSuppression: true, echoCancellation: true, autoGainControl: false, deviceId: "mic-2" },
    ]);
  });
});

describe("what is published, and the microphone check", () => {
  it("offers its input chain to the microphone check while up; a new connection and the tear-down withdraw it", async () => {
    const { connection, room, media, roomMicrophone } = roomOnFakes({
      settings: { micDeviceId: "mic-2", noiseSuppression: false },
    });
    const offered: unknown[] = [];
    roomMicrophone.subscribe(({ current }) => offered.push(current && [current.chain.stream, current.capture]));
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.Disconnected, DisconnectReason.SIGNAL_CLOSE);
    await vi.runAllTimersAsync();
    connection.destroy();
    const capture = { micDeviceId: "mic-2", noiseSuppression: false };
    expect(offered).toEqual([[media.streams[0], capture], null, [media.streams[1], capture], null]);
  });

  it("a room whose own capture failed offers nothing", async () => {
    const { connection, roomMicrophone } = roomOnFakes({
      media: fakeMedia({ captureError: new Error("NotAllowedError") }),
    });
    const offered = vi.fn();
    roomMicrophone.subscribe(offered);
    connection.start();
    await vi.runAllTimersAsync();
    expect(offered).not.toHaveBeenCalled();
    connection.destroy();
  });
});
