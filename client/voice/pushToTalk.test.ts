import { ConnectionState, RoomEvent } from "livekit-client";
import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import { createHost } from "../foundation/host";
import { fakeBridge } from "../foundation/testing";
import { isComboKey, holdsModifiers, listenInWindow, windowCombo, type KeyEventLike } from "./pushToTalk";
import { FakeRoom, fakeMedia } from "./testing/fakes";
import { RemoteAudioElements } from "./remoteAudio";
import type { VoiceRoomSettings } from "../foundation/contracts";
import { VoiceRoomConnection } from "./voiceRoomConnection";

const keyEvent = (key: string, code: string, modifiers: Partial<KeyEventLike> = {}): KeyEventLike => ({
  key,
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...modifiers,
});

describe("window combinations", () => {
  test.each([
    ["`", { kind: "keys", key: "`", ctrl: false, shift: false, alt: false }],
    ["Ctrl + Shift + Q", { kind: "keys", key: "q", ctrl: true, shift: true, alt: false }],
    ["control+alt+F5", { kind: "keys", key: "f5", ctrl: true, shift: false, alt: true }],
    ["A+B", { kind: "keys", key: "b", ctrl: false, shift: false, alt: false }],
    [" ", { kind: "keys", key: " ", ctrl: false, shift: false, alt: false }],
    ["Mouse3", { kind: "mouse", button: 1 }],
    ["MOUSE4", { kind: "mouse", button: 3 }],
    ["mouse5", { kind: "mouse", button: 4 }],
    ["Mouse1", { kind: "mouse", button: null }],
  ])("%j reads as %j", (combination, expected) => {
    expect(windowCombo(combination)).toEqual(expected);
  });

  test.each([
    ["the key value", "`", keyEvent("`", "Backquote"), true],
    ["back-quote by its code on another layout", "`", keyEvent("ё", "Backquote"), true],
    ["a letter by value, any case", "Q", keyEvent("Q", "KeyQ", { shiftKey: true }), true],
    ["a letter by its code on another layout", "KeyQ", keyEvent("й", "KeyQ"), true],
    ["a top-row digit by its code", "5", keyEvent("%", "Digit5", { shiftKey: true }), true],
    ["a keypad digit by its code", "5", keyEvent("Clear", "Numpad5"), true],
    ["a named key", "F5", keyEvent("F5", "F5"), true],
    ["another key", "`", keyEvent("1", "Digit1"), false],
    ["a letter typed elsewhere on another layout", "q", keyEvent("q", "KeyA"), true],
  ])("%s: %j matches %j → %s", (_title, combination, event, matches) => {
    const combo = windowCombo(combination);
    if (combo.kind !== "keys") throw new Error("keys expected");
    expect(isComboKey(combo, event)).toBe(matches);
  });

  test.each([
    ["Ctrl+Q", {}, false],
    ["Ctrl+Q", { ctrlKey: true }, true],
    ["Ctrl+Shift+Q", { ctrlKey: true }, false],
    ["Ctrl+Shift+Q", { ctrlKey: true, shiftKey: true, altKey: true }, true],
    ["Alt+Q", { altKey: true }, true],
    ["Q", { ctrlKey: true }, true],
  ])("%s with %j held → %s", (combination, modifiers, held) => {
    const combo = windowCombo(combination);
    if (combo.kind !== "keys") throw new Error("keys expected");
    expect(holdsModifiers(combo, keyEvent("q", "KeyQ", modifiers))).toBe(held);
  });
});

describe("listening in the window", () => {
  const press = vi.fn();
  const release = vi.fn();
  beforeEach(() => {
    press.mockClear();
    release.mockClear();
  });
  const key = (type: string, init: KeyboardEventInit) => {
    const event = new KeyboardEvent(type, { cancelable: true, ...init });
    window.dispatchEvent(event);
    return event;
  };
  const mouse = (type: string, button: number) => {
    const event = new MouseEvent(type, { cancelable: true, button });
    window.dispatchEvent(event);
    return event;
  };

  it("a matching key down presses (default prevented), its key up releases, modifiers alone do nothing", () => {
    const stop = listenInWindow(window, "Ctrl+Q", { press, release });
    expect(key("keydown", { key: "Control", code: "ControlLeft", ctrlKey: true }).defaultPrevented).toBe(false);
    expect(key("keydown", { key: "q", code: "KeyQ" }).defaultPrevented).toBe(false);
    expect(press).not.toHaveBeenCalled();
    expect(key("keydown", { key: "q", code: "KeyQ", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press).toHaveBeenCalledTimes(1);
    key("keyup", { key: "Control", code: "ControlLeft" });
    expect(release).not.toHaveBeenCalled();
    // Control let go first: the key's own release still ends the press.
    key("keyup", { key: "q", code: "KeyQ" });
    expect(release).toHaveBeenCalledTimes(1);
    stop();
    key("keydown", { key: "q", code: "KeyQ", ctrlKey: true });
    expect(press).toHaveBeenCalledTimes(1);
  });

  test.each([
    ["Mouse3", 1],
    ["mouse4", 3],
    ["MOUSE5", 4],
  ])("%s listens to button %i only", (combination, button) => {
    const stop = listenInWindow(window, combination, { press, release });
    mouse("mousedown", 0);
    mouse("mousedown", 2);
    expect(press).not.toHaveBeenCalled();
    expect(mouse("mousedown", button).defaultPrevented).toBe(true);
    mouse("mouseup", button);
    expect([press.mock.calls.length, release.mock.calls.length]).toEqual([1, 1]);
    stop();
    mouse("mousedown", button);
    expect(press).toHaveBeenCalledTimes(1);
  });

  it("an unknown mouse name listens to nothing", () => {
    const stop = listenInWindow(window, "Mouse1", { press, release });
    mouse("mousedown", 0);
    key("keydown", { key: "m", code: "KeyM" });
    expect(press).not.toHaveBeenCalled();
    stop();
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
