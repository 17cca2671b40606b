import { DisconnectReason, RoomEvent } from "livekit-client";
import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import { RemoteAudioElements } from "./remoteAudio";
import { createRoomMicrophone, type RoomMicrophoneStore } from "./roomMicrophone";
import {
  FakeAudioContext,
  FakeGain,
  FakeRemoteTrack,
  FakeRoom,
  fakeMedia,
  fakeSuppressorLoader,
} from "./testing/fakes";
import type { VoiceRoomSettings } from "../foundation/contracts";
import type { VoiceRoomCallbacks } from "./voiceRoom";
import { VoiceRoomConnection } from "./voiceRoomConnection";

const SETTINGS: VoiceRoomSettings = { inputVolume: 100, outputVolume: 100 };

function setup(
  options: {
    settings?: Partial<VoiceRoomSettings>;
    callbacks?: VoiceRoomCallbacks;
    media?: ReturnType<typeof fakeMedia>;
    room?: FakeRoom;
    loadSuppressor?: ReturnType<typeof fakeSuppressorLoader>;
    roomMicrophone?: RoomMicrophoneStore;
  } = {},
) {
  const roomMicrophone = options.roomMicrophone ?? createRoomMicrophone();
  const loadSuppressor = options.loadSuppressor ?? fakeSuppressorLoader();
  const room = options.room ?? new FakeRoom();
  const media = options.media ?? fakeMedia();
  const audio = new RemoteAudioElements();
  const log = vi.fn();
  const logError = vi.fn();
  const playTone = vi.fn();
  const connection = new VoiceRoomConnection(
    "vede-room-1",
    "tok",
    options.callbacks ?? {},
    { ...SETTINGS, ...options.settings },
    {
      livekitUrl: "ws://127.0.0.1:7880",
      createRoom: () => room,
      media,
      loadSuppressor,
      remoteAudio: audio,
      roomMicrophone,
      log,
      logError,
      playTone,
      now: () => 1000,
    },
  );
  return { room, media, audio, connection, log, logError, playTone, loadSuppressor, roomMicrophone };
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeAudioContext.open.clear();
  document.body.innerHTML = "";
});
afterEach(() => vi.useRealTimers());

describe("connecting", () => {
  it("publishes the microphone through the input chain and reports the count", async () => {
    const onParticipantCountChange = vi.fn();
    const onParticipantsChange = vi.fn();
    const room = new FakeRoom();
    room.addRemote("b", "Боря");
    const { connection, media, log } = setup({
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
    expect(context.options).toEqual({ sampleRate: 48000 });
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
  ])("noise suppression on: %s", async (_title, loadError, suppressed) => {
    const { connection, media, log, loadSuppressor } = setup({ loadSuppressor: fakeSuppressorLoader(loadError) });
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
      expect(context.sources[0].connections).toEqual([context.gains[0]]);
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
    const { connection, loadSuppressor } = setup({ settings: { pttMode } });
    connection.start();
    await vi.runAllTimersAsync();
    const [context] = FakeAudioContext.open;
    const [suppressor] = loadSuppressor.made;
    const routed = () =>
      context.sources[context.sources.length - 1].connections.includes(suppressor.node) &&
      suppressor.node.connections.length === 1;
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
    expect(suppressor.node.connections).toHaveLength(running() ? 1 : 0);
    connection.destroy();
  });

  describe("the capture while the microphone is closed", () => {
    const live = (media: ReturnType<typeof fakeMedia>) => media.streams.filter((stream) => stream.stopped === 0);

    it("push-to-talk keeps one capture across presses and releases", async () => {
      const { connection, media } = setup({ settings: { pttMode: true } });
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
      const { connection, media, room } = setup({ settings: { micDeviceId: "mic-2", noiseSuppression: false } });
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
      expect(context.state).toBe("running");
      // The published track stays the same: nothing is published anew.
      expect(room.localParticipant.published).toHaveLength(1);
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
      const { connection, media } = setup();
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
      const { connection, log } = setup({ media });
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
      const { connection, room } = setup({ settings: { pttMode } });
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
    const { connection, media, loadSuppressor } = setup({ settings: { noiseSuppression: false } });
    connection.start();
    await vi.runAllTimersAsync();
    expect(loadSuppressor.made).toEqual([]);
    expect((media.constraints[0].audio as MediaTrackConstraints).noiseSuppression).toBe(false);
  });

  it("falls back to the client's own microphone when capture is denied", async () => {
    const { connection, room, log } = setup({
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

  it("makes three attempts 2000 ms apart with the retry texts, then fails with Назад's text", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("could not establish signal connection"), new Error("x"), new Error("refused")];
    const { connection } = setup({ room });
    const seen: string[] = [];
    connection.subscribe((state) => seen.push(`${state.status}:${state.error ?? ""}`));
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
    await vi.advanceTimersByTimeAsync(1999);
    expect(room.connectCalls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(room.connectCalls).toBe(2);
    expect(connection.getState().error).toBe("Попытка 2/3...");
    await vi.advanceTimersByTimeAsync(2000);
    expect(connection.getState()).toMatchObject({
      status: "failed",
      error: "Не удалось подключиться: refused. Проверьте интернет-соединение.",
    });
    await vi.advanceTimersByTimeAsync(10000);
    expect(room.connectCalls).toBe(3);
    expect(seen.filter((s) => s.startsWith("connecting")).length).toBe(3);
  });

  it("retries when the fallback microphone fails too", async () => {
    const room = new FakeRoom();
    room.localParticipant.fallbackError = new Error("no device");
    const { connection } = setup({ room, media: fakeMedia({ captureError: new Error("denied") }) });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
  });

  it("keeps one set of room listeners across retries", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("a"), new Error("b")];
    const { connection } = setup({ room });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    const perAttempt = room.listenerCount();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connected");
    expect(room.listenerCount()).toBe(perAttempt);
  });

  it("sets the audio-blocked flag when playback is not allowed", async () => {
    const room = new FakeRoom();
    room.startAudioError = new Error("NotAllowedError");
    room.canPlaybackAudio = false;
    const { connection } = setup({ room });
    connection.start();
    await vi.runAllTimersAsync();
    expect(connection.getState().audioBlocked).toBe(true);
    connection.unblockAudio();
    expect(connection.getState().audioBlocked).toBe(false);
  });

  test.each([
    ["sound may play: it rests once connected", false, "suspended"],
    ["sound is blocked: left as it is until the banner's button starts sound, then it rests", true, "running"],
  ])("LiveKit's own audio context, %s", async (_title, blocked, whileConnected) => {
    const room = new FakeRoom();
    const context = new FakeAudioContext({});
    room.audioContext = context as unknown as AudioContext;
    if (blocked) {
      room.startAudioError = new Error("NotAllowedError");
      room.canPlaybackAudio = false;
    }
    const { connection } = setup({ room });
    connection.start();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connected");
    expect(context.state).toBe(whileConnected);
    room.startAudioError = null;
    connection.unblockAudio();
    await vi.runAllTimersAsync();
    expect(context.state).toBe("suspended");
  });
});

describe("tear-down", () => {
  it("torn down while connecting: disconnects and never reports connected", async () => {
    const room = new FakeRoom();
    let open!: () => void;
    room.connectGate = new Promise((resolve) => (open = resolve));
    const onParticipantCountChange = vi.fn();
    const { connection, media } = setup({ room, callbacks: { onParticipantCountChange } });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    connection.destroy();
    open();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connecting");
    expect(onParticipantCountChange).not.toHaveBeenCalled();
    expect(media.streams).toHaveLength(0);
    expect(room.disconnectCalls).toBeGreaterThanOrEqual(1);
    expect(room.listenerCount()).toBe(0);
  });

  it("stops a retry that is waiting", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("a")];
    const { connection } = setup({ room });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    connection.destroy();
    await vi.advanceTimersByTimeAsync(5000);
    expect(room.connectCalls).toBe(1);
  });

  test.each([
    ["own tear-down reports the remaining participants", undefined, true],
    ["a kick by the server reports nothing", DisconnectReason.PARTICIPANT_REMOVED, false],
    ["a deleted room reports nothing", DisconnectReason.ROOM_DELETED, false],
    ["the same player joining elsewhere reports nothing", DisconnectReason.DUPLICATE_IDENTITY, false],
  ])("%s", async (_title, reason, reports) => {
    const onDisconnecting = vi.fn();
    const onKicked = vi.fn();
    const room = new FakeRoom();
    room.addRemote("b");
    const { connection, log } = setup({ room, callbacks: { onDisconnecting, onKicked } });
    connection.start();
    await vi.runAllTimersAsync();
    if (reason !== undefined) room.emit(RoomEvent.Disconnected, reason);
    connection.destroy();
    expect(onKicked).toHaveBeenCalledTimes(reports ? 0 : 1);
    expect(onDisconnecting).toHaveBeenCalledTimes(reports ? 1 : 0);
    if (reports) {
      expect(onDisconnecting).toHaveBeenCalledWith("vede-room-1", 1);
      expect(log).toHaveBeenCalledWith("[VoiceRoom] Disconnecting, remaining=1");
    }
  });

  test.each([
    ["a closed signal connection", DisconnectReason.SIGNAL_CLOSE],
    ["a server shutting down", DisconnectReason.SERVER_SHUTDOWN],
    ["an unknown reason", DisconnectReason.UNKNOWN_REASON],
  ])("a room lost by %s after it was up is connected again, not taken for a kick", async (_title, reason) => {
    const onKicked = vi.fn();
    const onDisconnecting = vi.fn();
    const { connection, room, media } = setup({ callbacks: { onKicked, onDisconnecting } });
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.Disconnected, reason);
    expect(connection.getState().connected).toBe(false);
    await vi.runAllTimersAsync();
    expect(onKicked).not.toHaveBeenCalled();
    expect(onDisconnecting).not.toHaveBeenCalled();
    expect(room.connectCalls).toBe(2);
    expect(media.streams.map((stream) => stream.stopped)).toEqual([1, 0]);
    expect(connection.getState()).toMatchObject({ status: "connected", connected: true });
  });

  it("offers its input chain to the microphone check while up; a new connection and the tear-down withdraw it", async () => {
    const { connection, room, media, roomMicrophone } = setup({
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
    const { connection, roomMicrophone } = setup({ media: fakeMedia({ captureError: new Error("NotAllowedError") }) });
    const offered = vi.fn();
    roomMicrophone.subscribe(offered);
    connection.start();
    await vi.runAllTimersAsync();
    expect(offered).not.toHaveBeenCalled();
    connection.destroy();
  });

  it("a lost room that cannot be reached again gets the three attempts of a first connection", async () => {
    const { connection, room } = setup();
    connection.start();
    await vi.runAllTimersAsync();
    const down = new Error("could not establish signal connection");
    room.connectOutcomes = [down, down, down];
    room.emit(RoomEvent.Disconnected, DisconnectReason.SIGNAL_CLOSE);
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
    await vi.runAllTimersAsync();
    expect(room.connectCalls).toBe(4);
    expect(connection.getState()).toMatchObject({
      status: "failed",
      error: "Не удалось подключиться: could not establish signal connection. Проверьте интернет-соединение.",
    });
  });

  test.each([
    ["an open microphone", false],
    ["push-to-talk", true],
  ])("a mute made while %s is connecting holds, and the microphone is published silent", async (_title, pttMode) => {
    const room = new FakeRoom();
    let connected!: () => void;
    room.connectGate = new Promise((resolve) => (connected = resolve));
    const onMuteChange = vi.fn();
    const { connection } = setup({ room, settings: { pttMode }, callbacks: { onMuteChange } });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    if (!pttMode) connection.toggleMute();
    connected();
    await vi.runAllTimersAsync();
    expect(connection.getState()).toMatchObject({ status: "connected", isMuted: true });
    expect(room.localParticipant.published[0].track.enabled).toBe(false);
    expect(room.localParticipant.micTrack.muted).toBe(true);
    expect(onMuteChange.mock.lastCall).toEqual([true]);
    connection.destroy();
  });

  it("an open microphone that nobody muted is published open", async () => {
    const { connection, room } = setup();
    connection.start();
    await vi.runAllTimersAsync();
    expect(room.localParticipant.published[0].track.enabled).toBe(true);
    expect(room.localParticipant.micTrack.muted).toBe(false);
    connection.destroy();
  });

  it("a failed connection attempt is not taken for a kick", async () => {
    const room = new FakeRoom();
    const failure = new Error("signal");
    room.connectOutcomes = [failure];
    const onKicked = vi.fn();
    const { connection } = setup({ room, callbacks: { onKicked } });
    room.connect = async () => {
      room.connectCalls += 1;
      if (room.connectCalls === 1) {
        room.emit(RoomEvent.Disconnected, DisconnectReason.JOIN_FAILURE);
        throw failure;
      }
    };
    connection.start();
    await vi.runAllTimersAsync();
    expect(onKicked).not.toHaveBeenCalled();
    expect(connection.getState().status).toBe("connected");
  });

  it("200 join and leave cycles leave no audio elements, contexts, streams or listeners", async () => {
    const rooms: FakeRoom[] = [];
    const allMedia = fakeMedia();
    for (let i = 0; i < 200; i += 1) {
      const room = new FakeRoom();
      rooms.push(room);
      room.addRemote("b");
      const { connection } = setup({ room, media: allMedia, settings: { outputVolume: i % 2 ? 150 : 80 } });
      connection.start();
      await vi.advanceTimersByTimeAsync(0);
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, room.remoteParticipants.get("b"));
      connection.destroy();
    }
    await vi.runAllTimersAsync();
    expect(document.querySelectorAll("audio")).toHaveLength(0);
    expect(FakeAudioContext.open.size).toBe(0);
    expect(allMedia.streams.every((stream) => stream.stopped === 1)).toBe(true);
    expect(rooms.every((room) => room.listenerCount() === 0)).toBe(true);
  });
});

describe("remote audio levels", () => {
  async function connectedWith(outputVolume: number) {
    const room = new FakeRoom();
    const early = room.addRemote("early", "Ранний");
    const ctx = setup({ room, settings: { outputVolume } });
    ctx.connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
    await vi.advanceTimersByTimeAsync(0);
    return { ...ctx, element: () => document.getElementById("audio-early") as HTMLAudioElement };
  }

  test.each([
    ["50 % plays at half volume", 50, 0.5, undefined],
    ["150 % plays through a gain stage", 150, 1, 1.5],
  ])("%s", async (_title, volume, elementVolume, gain) => {
    const { element, audio } = await connectedWith(volume);
    expect(element().volume).toBe(elementVolume);
    expect(audio.gainStages.get("early")?.gain.value).toBe(gain);
    // Amplified, the element only feeds the graph: heard once.
    expect(element().muted).toBe(gain !== undefined);
  });

  it("a participant present before the volume went above 100 % plays at 1.0", async () => {
    const { element, connection } = await connectedWith(100);
    connection.updateSettings({ ...SETTINGS, outputVolume: 150 });
    expect(element().volume).toBe(1);
  });

  test.each([
    ["a player at 0 % is silent, at the output volume's element", 80, 0, 0, undefined],
    ["a player at 50 % plays at half the output volume", 80, 50, 0.4, undefined],
    ["a player at 150 % is amplified through a gain stage", 100, 150, 1, 1.5],
    ["a player's volume multiplies an amplified output volume", 150, 200, 1, 3],
  ])("%s", async (_title, outputVolume, playerVolume, elementVolume, gain) => {
    const { element, audio, connection } = await connectedWith(outputVolume);
    connection.updateSettings({ ...SETTINGS, outputVolume, playerVolumes: { Ранний: playerVolume } });
    expect(element().volume).toBe(elementVolume);
    expect(audio.gainStages.get("early")?.gain.value).toBe(gain);
  });

  it("a player's volume set before the track arrives applies on attaching; another player keeps the output volume", async () => {
    const room = new FakeRoom();
    const quiet = room.addRemote("quiet", "Тихий [ПК 3]");
    const other = room.addRemote("other", "Другой");
    const { connection, audio } = setup({ room, settings: { outputVolume: 150, playerVolumes: { Тихий: 0 } } });
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, quiet);
    room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, other);
    expect(audio.gainStages.get("other")!.gain.value).toBe(1.5);
    expect((document.getElementById("audio-quiet") as HTMLAudioElement).volume).toBe(0);
    connection.updateSettings({ ...SETTINGS, outputVolume: 150, playerVolumes: {} });
    expect(audio.gainStages.get("quiet")!.gain.value).toBe(1.5);
  });

  it("deafening silences every element, and newcomers start silent", async () => {
    const { element, connection, room, audio, playTone } = await connectedWith(150);
    connection.toggleDeafen();
    expect(playTone).toHaveBeenLastCalledWith(200);
    expect(audio.gainStages.get("early")!.gain.value).toBe(0);
    const late = room.addRemote("late");
    const lateTrack = new FakeRemoteTrack();
    room.emit(RoomEvent.TrackSubscribed, lateTrack, {}, late);
    // A newcomer rests, without his track, until the deafening ends.
    expect(lateTrack.attached).toEqual([]);
    connection.updateSettings({ ...SETTINGS, outputVolume: 80 });
    connection.toggleDeafen();
    expect(audio.gainStages.get("early")!.gain.value).toBe(0.8);
    expect(element().isConnected).toBe(true);
    expect(lateTrack.attached).toEqual([document.getElementById("audio-late")]);
  });

  describe("silent players cost nothing", () => {
    const muted = { kind: "audio", isMuted: true };
    const unmuted = { kind: "audio", isMuted: false };

    it("a muted player's element rests without its stream and plays it again when he speaks", async () => {
      const room = new FakeRoom();
      const quiet = room.addRemote("quiet", "Тихий");
      const ctx = setup({ room });
      ctx.connection.start();
      await vi.runAllTimersAsync();
      const track = new FakeRemoteTrack();
      room.emit(RoomEvent.TrackSubscribed, track, muted, quiet);
      const element = document.getElementById("audio-quiet") as HTMLAudioElement;
      // Not attached to the track either: the LiveKit client's start of playback would wait on it for ever.
      expect([element.srcObject, track.attached]).toEqual([null, []]);
      room.emit(RoomEvent.TrackUnmuted, unmuted, quiet);
      expect([element.srcObject, track.attached]).toEqual([track.stream, [element]]);
      room.emit(RoomEvent.TrackMuted, muted, quiet);
      expect([element.srcObject, track.attached]).toEqual([null, []]);
      // A mute of another kind of track leaves the sound alone.
      room.emit(RoomEvent.TrackUnmuted, { kind: "video", isMuted: false }, quiet);
      expect(element.srcObject).toBeNull();
      ctx.connection.destroy();
    });

    it("deafened, every element rests; back, the players who speak play again", async () => {
      const room = new FakeRoom();
      const [a, b] = [room.addRemote("a"), room.addRemote("b")];
      const ctx = setup({ room, settings: { outputVolume: 150 } });
      ctx.connection.start();
      await vi.runAllTimersAsync();
      const [trackA, trackB] = [new FakeRemoteTrack(), new FakeRemoteTrack()];
      room.emit(RoomEvent.TrackSubscribed, trackA, unmuted, a);
      room.emit(RoomEvent.TrackSubscribed, trackB, muted, b);
      const element = (id: string) => document.getElementById(`audio-${id}`) as HTMLAudioElement;
      ctx.connection.toggleDeafen();
      expect([element("a").srcObject, element("b").srcObject]).toEqual([null, null]);
      // Muted while the listener is deafened: still resting after the deafening ends.
      room.emit(RoomEvent.TrackMuted, muted, a);
      room.emit(RoomEvent.TrackUnmuted, unmuted, b);
      ctx.connection.toggleDeafen();
      expect(element("a").srcObject).toBeNull();
      expect(element("b").srcObject).toBe(trackB.stream);
      // The gain stage of an amplified player hears the stream the element plays again, through a new source.
      const stage = ctx.audio.gainStages.get("b")!;
      expect(stage.gain.value).toBe(1.5);
      const context = (stage as unknown as FakeGain).context as FakeAudioContext;
      const feeding = context.sources.filter((source) => source.connections.includes(stage as never));
      expect(feeding.map((source) => source.stream)).toEqual([element("b").srcObject]);
      ctx.connection.destroy();
    });

    it("an amplified player who speaks again is heard through his gain stage, fed anew", async () => {
      const room = new FakeRoom();
      const loud = room.addRemote("loud");
      const ctx = setup({ room, settings: { outputVolume: 150 } });
      ctx.connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), unmuted, loud);
      const stage = ctx.audio.gainStages.get("loud")!;
      const context = (stage as unknown as FakeGain).context as FakeAudioContext;
      const feeding = () => context.sources.filter((source) => source.connections.includes(stage as never));
      const [first] = feeding();
      room.emit(RoomEvent.TrackMuted, muted, loud);
      room.emit(RoomEvent.TrackUnmuted, unmuted, loud);
      const element = document.getElementById("audio-loud") as HTMLAudioElement;
      expect(feeding()).toHaveLength(1);
      expect(feeding()[0]).not.toBe(first);
      expect(feeding()[0].stream).toBe(element.srcObject);
      // Heard once: through the stage, not the element as well.
      expect(element.muted).toBe(true);
      ctx.connection.destroy();
    });

    it("a refused play when a player speaks again shows the audio-blocked banner", async () => {
      const room = new FakeRoom();
      const quiet = room.addRemote("quiet");
      const ctx = setup({ room });
      ctx.connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), muted, quiet);
      const element = document.getElementById("audio-quiet") as HTMLAudioElement;
      element.play = () => Promise.reject(new DOMException("no gesture", "NotAllowedError"));
      room.emit(RoomEvent.TrackUnmuted, unmuted, quiet);
      await vi.advanceTimersByTimeAsync(0);
      expect(ctx.connection.getState().audioBlocked).toBe(true);
      ctx.connection.destroy();
    });
  });

  describe("output device", () => {
    let routed: () => Array<[string, string]> = () => [];
    /** Elements (and, where the engine has it, the output context) record where they were sent. */
    function withSinks(contextCanRoute: boolean) {
      const toElement = vi.spyOn(HTMLMediaElement.prototype, "setSinkId");
      const toContext = vi.fn(async function (this: { sinkId?: string }, sinkId: string) {
        this.sinkId = sinkId;
      });
      if (contextCanRoute)
        Object.defineProperty(FakeAudioContext.prototype, "setSinkId", { configurable: true, value: toContext });
      routed = () => [
        ...toElement.mock.calls.map((call, index): [string, string] => [
          (toElement.mock.contexts[index] as HTMLElement).id,
          call[0],
        ]),
        ...toContext.mock.calls.map((call): [string, string] => ["context", call[0]]),
      ];
    }
    afterEach(() => {
      vi.restoreAllMocks();
      delete (FakeAudioContext.prototype as { setSinkId?: unknown }).setSinkId;
    });

    it("plays on the chosen device, follows a change at once, and leaves the default alone", async () => {
      withSinks(false);
      const room = new FakeRoom();
      const early = room.addRemote("early");
      const { connection } = setup({ room, settings: { speakerDeviceId: "speaker-2" } });
      connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
      await vi.advanceTimersByTimeAsync(0);
      connection.updateSettings({ ...SETTINGS, speakerDeviceId: "speaker-3" });
      connection.updateSettings({ ...SETTINGS, speakerDeviceId: "default" });
      connection.updateSettings({ ...SETTINGS, speakerDeviceId: "default", outputVolume: 90 });
      expect(routed()).toEqual([
        ["audio-early", "speaker-2"],
        ["audio-early", "speaker-3"],
        ["audio-early", ""],
      ]);
    });

    it.each([
      ["an engine that can route its output context", true, [["context", "speaker-2"]]],
      ["an older engine, which keeps amplified sound on the default device", false, []],
    ])("an amplified participant plays through the output context: %s", async (_, contextCanRoute, expected) => {
      withSinks(contextCanRoute);
      const room = new FakeRoom();
      const early = room.addRemote("early");
      const { connection } = setup({ room, settings: { outputVolume: 150, speakerDeviceId: "speaker-2" } });
      connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
      await vi.advanceTimersByTimeAsync(0);
      expect(routed()).toEqual(expected);
    });
  });

  it("a participant who leaves takes his element along", async () => {
    const { element, room } = await connectedWith(100);
    expect(element()).not.toBeNull();
    const early = room.remoteParticipants.get("early")!;
    room.remoteParticipants.delete("early");
    room.emit(RoomEvent.ParticipantDisconnected, early);
    expect(element()).toBeNull();
  });
});

describe("chat data and the handle", () => {
  async function connected(callbacks: VoiceRoomCallbacks = {}) {
    const ctx = setup({ callbacks });
    ctx.connection.start();
    await vi.runAllTimersAsync();
    return ctx;
  }
  const bytes = (value: string) => new TextEncoder().encode(value);

  test.each([
    [
      "a chat message",
      '{"type":"chat","id":"7-abc","text":"hi","timestamp":5}',
      { id: "7-abc", text: "hi", sender: "Боря", timestamp: 5 },
    ],
    [
      "a chat message without id and time",
      '{"type":"chat","text":"hi"}',
      { id: "1000", text: "hi", sender: "Боря", timestamp: 1000 },
    ],
    ["another type", '{"type":"reaction","text":"hi"}', null],
    ["invalid JSON", "{nope", null],
  ])("receives %s", async (_title, payload, expected) => {
    const onChatMessage = vi.fn();
    const { room } = await connected({ onChatMessage });
    room.emit(RoomEvent.DataReceived, bytes(payload), { identity: "b", name: "Боря" });
    if (expected) expect(onChatMessage).toHaveBeenCalledWith(expected);
    else expect(onChatMessage).not.toHaveBeenCalled();
  });

  it("sends trimmed text reliably and refuses blanks", async () => {
    const { connection, room } = await connected();
    expect(await connection.sendChatMessage("   ")).toBe(false);
    expect(await connection.sendChatMessage("  привет ")).toBe(true);
    expect(room.localParticipant.sentData).toHaveLength(1);
    const sent = JSON.parse(new TextDecoder().decode(room.localParticipant.sentData[0]));
    expect(sent).toEqual({
      type: "chat",
      id: expect.stringMatching(/^1000-[0-9a-z]{9}$/),
      text: "привет",
      timestamp: 1000,
    });
    room.localParticipant.dataError = new Error("closed");
    expect(await connection.sendChatMessage("x")).toBe(false);
  });

  it("does not send before it is connected", async () => {
    const { connection } = setup();
    expect(await connection.sendChatMessage("x")).toBe(false);
  });

  it("toggles mute on the published track with tones and reports it", async () => {
    const onMuteChange = vi.fn();
    const { connection, room, playTone } = await connected({ onMuteChange });
    connection.toggleMute();
    expect(room.localParticipant.micTrack.muted).toBe(true);
    expect(connection.isMuted()).toBe(true);
    expect(playTone).toHaveBeenLastCalledWith(300);
    connection.toggleMute();
    expect(room.localParticipant.micTrack.muted).toBe(false);
    expect(playTone).toHaveBeenLastCalledWith(500);
    expect(onMuteChange.mock.calls).toEqual([[true], [false]]);
  });
});
