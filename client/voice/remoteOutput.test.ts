import { RoomEvent } from "livekit-client";
import { describe, expect, it, test, vi } from "vitest";
import { createAudioOutput, RELEASE_DELAY_MS } from "../foundation/audioOutput";
import { FakeAudioContext, FakeGain, FakeRemoteTrack, FakeRoom } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes, SETTINGS } from "./testing/connection";

cleanRoomEachTest();

describe("whether sound may play", () => {
  it("sets the audio-blocked flag when playback is not allowed", async () => {
    const room = new FakeRoom();
    room.startAudioError = new Error("NotAllowedError");
    room.canPlaybackAudio = false;
    const { connection } = roomOnFakes({ room });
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
    const { connection } = roomOnFakes({ room });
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

describe("remote audio levels", () => {
  async function connectedWith(outputVolume: number) {
    const room = new FakeRoom();
    const early = room.addRemote("early", "Ранний");
    const ctx = roomOnFakes({ room, settings: { outputVolume } });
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
    const { connection, audio } = roomOnFakes({ room, settings: { outputVolume: 150, playerVolumes: { Тихий: 0 } } });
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
      const ctx = roomOnFakes({ room });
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
      const ctx = roomOnFakes({ room, settings: { outputVolume: 150 } });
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
      const ctx = roomOnFakes({ room, settings: { outputVolume: 150 } });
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

    it("the page's output runs only while an amplified player is heard", async () => {
      const room = new FakeRoom();
      const [loud, plain] = [room.addRemote("loud"), room.addRemote("plain")];
      const context = new FakeAudioContext({});
      context.state = "suspended";
      const output = createAudioOutput({ makeContext: () => context as unknown as AudioContext });
      const ctx = roomOnFakes({ room, output, settings: { outputVolume: 150 } });
      ctx.connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), muted, loud);
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), unmuted, plain);
      const states: string[] = [];
      const step = async (action: () => void) => {
        action();
        await vi.advanceTimersByTimeAsync(RELEASE_DELAY_MS);
        states.push(context.state);
      };
      // Both amplified; one speaks. His stage holds the output, and nothing else does.
      await step(() => undefined);
      await step(() => room.emit(RoomEvent.TrackMuted, muted, plain));
      await step(() => room.emit(RoomEvent.TrackUnmuted, unmuted, loud));
      await step(() => ctx.connection.toggleDeafen());
      await step(() => ctx.connection.toggleDeafen());
      await step(() => {
        room.remoteParticipants.delete("loud");
        room.emit(RoomEvent.ParticipantDisconnected, loud);
      });
      expect(states).toEqual(["running", "suspended", "running", "suspended", "running", "suspended"]);
      ctx.connection.destroy();
    });

    it("a refused play when a player speaks again shows the audio-blocked banner", async () => {
      const room = new FakeRoom();
      const quiet = room.addRemote("quiet");
      const ctx = roomOnFakes({ room });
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

  it("a participant who leaves takes his element along", async () => {
    const { element, room } = await connectedWith(100);
    expect(element()).not.toBeNull();
    const early = room.remoteParticipants.get("early")!;
    room.remoteParticipants.delete("early");
    room.emit(RoomEvent.ParticipantDisconnected, early);
    expect(element()).toBeNull();
  });
});
