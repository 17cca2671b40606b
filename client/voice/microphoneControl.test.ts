import { ConnectionState, RoomEvent } from "livekit-client";
import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import type { VoiceRoomSettings } from "../foundation/contracts";
import { createHost } from "../foundation/host";
import { fakeBridge } from "../foundation/testing";
import { RemoteAudioElements } from "./remoteAudio";
import { cleanRoomEachTest, roomOnFakes } from "./testing/connection";
import { FakeRoom, fakeMedia } from "./testing/fakes";
import type { VoiceRoomCallbacks } from "./voiceRoom";
import { VoiceRoomConnection } from "./voiceRoomConnection";

describe("the mute toggle", () => {
  cleanRoomEachTest();
  async function connected(callbacks: VoiceRoomCallbacks = {}) {
    const ctx = roomOnFakes({ callbacks });
    ctx.connection.start();
    await vi.runAllTimersAsync();
    return ctx;
  }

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

  test.each([
    ["an open microphone", false],
    ["push-to-talk", true],
  ])("a mute made while %s is connecting holds, and the microphone is published silent", async (_title, pttMode) => {
    const room = new FakeRoom();
    let connected!: () => void;
    room.connectGate = new Promise((resolve) => (connected = resolve));
    const onMuteChange = vi.fn();
    const { connection } = roomOnFakes({ room, settings: { pttMode }, callbacks: { onMuteChange } });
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
    const { connection, room } = roomOnFakes();
    connection.start();
    await vi.runAllTimersAsync();
    expect(room.localParticipant.published[0].track.enabled).toBe(true);
    expect(room.localParticipant.micTrack.muted).toBe(false);
    connection.destroy();
  });
});

// The voice room in push-to-talk mode, with a stand-in host bridge.
function pushToTalkRoom(settings: Partial<VoiceRoomSettings> = {}, start: () => unknown = () => null) {
  let nextEventId = 1;
  const fake = fakeBridge({
    start_ptt_listener: start,
    stop_ptt_listener: () => "stopped",
    show_mute_overlay: () => null,
    "plugin:event|listen": () => nextEventId++,
    "plugin:event|unlisten": () => null,
  });
  const room = new FakeRoom();
  const onMuteChange = vi.fn();
  const connection = new VoiceRoomConnection(
    "vede-room-1",
    "tok",
    { onMuteChange },
    { inputVolume: 100, outputVolume: 100, pttMode: true, pttKey: "`", ...settings },
    {
      livekitUrl: "ws://127.0.0.1:7880",
      createRoom: () => room,
      media: fakeMedia(),
      remoteAudio: new RemoteAudioElements(),
      log: () => undefined,
      playTone: vi.fn(),
      host: createHost(() => fake.bridge),
      window,
    },
  );
  const commands = () => fake.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith("plugin:event"));
  /** Event names currently listened to. */
  const listening = () => {
    const listened = fake.calls.filter((c) => c.cmd === "plugin:event|listen");
    return listened.filter((c) => fake.callbacks.has(c.args.handler as number)).map((c) => c.args.event);
  };
  const hostEvent = (event: string) => {
    for (const call of fake.calls.filter((c) => c.cmd === "plugin:event|listen" && c.args.event === event)) {
      fake.callbacks.get(call.args.handler as number)?.({ event, id: 0, payload: null });
    }
  };
  const backquote = (type: "keydown" | "keyup") =>
    window.dispatchEvent(new KeyboardEvent(type, { key: "`", code: "Backquote", cancelable: true }));
  return { room, connection, fake, commands, listening, hostEvent, backquote, onMuteChange };
}

describe("push-to-talk in the voice room", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("connects muted, starts the host listener, and one keystroke seen twice is one transition", async () => {
    const { room, connection, fake, commands, listening, hostEvent, backquote, onMuteChange } = pushToTalkRoom();
    connection.start();
    await vi.runAllTimersAsync();
    expect(connection.isMuted()).toBe(true);
    expect(room.localParticipant.micTrack.muted).toBe(true);
    expect(fake.calls.find((c) => c.cmd === "start_ptt_listener")?.args).toEqual({ key: "`" });
    expect(listening()).toEqual(["ptt-press", "ptt-release"]);

    onMuteChange.mockClear();
    hostEvent("ptt-press");
    backquote("keydown");
    backquote("keydown"); // auto-repeat
    expect(connection.isMuted()).toBe(false);
    expect(room.localParticipant.micTrack.muted).toBe(false);
    hostEvent("ptt-release");
    backquote("keyup");
    expect(connection.isMuted()).toBe(true);
    expect(onMuteChange.mock.calls).toEqual([[false], [true]]);
    // Press and release play no tone and flash no overlay.
    expect(commands()).toEqual(["start_ptt_listener"]);

    // The held mark, not the microphone's state, decides: a repeated press while held and a release
    // without a press change nothing the microphone button did meanwhile.
    hostEvent("ptt-press");
    connection.toggleMute();
    backquote("keydown");
    expect(connection.isMuted()).toBe(true);
    hostEvent("ptt-release");
    connection.toggleMute();
    backquote("keyup");
    expect(connection.isMuted()).toBe(false);
    connection.destroy();
  });

  it("switching to an open microphone while held unmutes and stops the listener; no release needed", async () => {
    const { connection, commands, listening, hostEvent, backquote } = pushToTalkRoom();
    connection.start();
    await vi.runAllTimersAsync();
    hostEvent("ptt-press");
    connection.updateSettings({ inputVolume: 100, outputVolume: 100, pttMode: false, pttKey: "`" });
    await vi.runAllTimersAsync();
    expect(connection.isMuted()).toBe(false);
    expect(commands()).toEqual(["start_ptt_listener", "stop_ptt_listener"]);
    expect(listening()).toEqual([]);
    backquote("keyup");
    hostEvent("ptt-release");
    expect(connection.isMuted()).toBe(false);
    connection.destroy();
  });

  it("a set-up that finishes after its cancellation does not listen", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const { connection, commands, listening, hostEvent } = pushToTalkRoom({}, () => new Promise((r) => (answer = r)));
    connection.start();
    await vi.runAllTimersAsync();
    connection.updateSettings({ inputVolume: 100, outputVolume: 100, pttMode: false });
    answer(null);
    await vi.runAllTimersAsync();
    expect(commands()).toEqual(["start_ptt_listener", "stop_ptt_listener"]);
    expect(listening()).toEqual([]);
    hostEvent("ptt-press");
    expect(connection.isMuted()).toBe(false);
    connection.destroy();
  });

  test.each([
    ["an empty combination uses back-quote", "", "`"],
    ["a mouse combination goes to the host as it is", "Mouse4", "Mouse4"],
  ])("%s", async (_title, pttKey, sent) => {
    const { connection, fake } = pushToTalkRoom({ pttKey });
    connection.start();
    await vi.runAllTimersAsync();
    expect(fake.calls.find((c) => c.cmd === "start_ptt_listener")?.args).toEqual({ key: sent });
    connection.destroy();
  });

  it("a new combination restarts the listener; leaving stops it; a host refusal leaves the window working", async () => {
    const { connection, commands, listening, backquote } = pushToTalkRoom({}, () => {
      throw "Failed to parse key combo: `";
    });
    connection.start();
    await vi.runAllTimersAsync();
    expect(listening()).toEqual([]);
    backquote("keydown");
    expect(connection.isMuted()).toBe(false);
    backquote("keyup");
    connection.updateSettings({ inputVolume: 100, outputVolume: 100, pttMode: true, pttKey: "F5" });
    await vi.runAllTimersAsync();
    expect(commands()).toEqual(["start_ptt_listener", "stop_ptt_listener", "start_ptt_listener"]);
    backquote("keydown");
    expect(connection.isMuted()).toBe(true);
    connection.destroy();
    await vi.runAllTimersAsync();
    expect(commands()).toEqual(["start_ptt_listener", "stop_ptt_listener", "start_ptt_listener", "stop_ptt_listener"]);
  });

  it("the microphone button unmutes in push-to-talk mode until the next release", async () => {
    const { connection, hostEvent } = pushToTalkRoom();
    connection.start();
    await vi.runAllTimersAsync();
    connection.toggleMute();
    expect(connection.isMuted()).toBe(false);
    hostEvent("ptt-press");
    hostEvent("ptt-release");
    expect(connection.isMuted()).toBe(true);
    connection.destroy();
  });

  test.each([
    ["an open microphone the player muted stays muted", false],
    ["push-to-talk held when the connection dropped closes again", true],
  ])("after a LiveKit reconnection %s", async (_title, pttMode) => {
    const { room, connection, hostEvent } = pushToTalkRoom({ pttMode });
    connection.start();
    await vi.runAllTimersAsync();
    if (pttMode) hostEvent("ptt-press");
    else connection.toggleMute();
    room.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Reconnecting);
    room.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Connected);
    await vi.runAllTimersAsync();
    expect(connection.isMuted()).toBe(true);
    expect(room.localParticipant.micTrack.muted).toBe(true);
    if (pttMode) {
      // The held mark went with the old set-up: the next press opens again.
      hostEvent("ptt-press");
      expect(connection.isMuted()).toBe(false);
    }
    connection.destroy();
  });

  it("outside the host only the window works, silently", async () => {
    const room = new FakeRoom();
    const connection = new VoiceRoomConnection(
      "vede-room-1",
      "tok",
      {},
      { inputVolume: 100, outputVolume: 100, pttMode: true },
      {
        livekitUrl: "ws://127.0.0.1:7880",
        createRoom: () => room,
        media: fakeMedia(),
        remoteAudio: new RemoteAudioElements(),
        log: () => undefined,
        host: createHost(() => undefined),
        window,
      },
    );
    connection.start();
    await vi.runAllTimersAsync();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "`", code: "Backquote" }));
    expect(room.localParticipant.micTrack.muted).toBe(false);
    window.dispatchEvent(new KeyboardEvent("keyup", { key: "`", code: "Backquote" }));
    expect(room.localParticipant.micTrack.muted).toBe(true);
    connection.destroy();
  });
});
