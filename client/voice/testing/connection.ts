// A voice room connection on the fakes, for the tests of its parts, and the clean start each test needs.
import { afterEach, beforeEach, vi } from "vitest";
import { createAudioOutput, type AudioOutput } from "../../foundation/audioOutput";
import type { VoiceRoomSettings } from "../../foundation/contracts";
import { RemoteAudioElements } from "../remoteAudio";
import { createRoomMicrophone, type RoomMicrophoneStore } from "../roomMicrophone";
import type { VoiceRoomCallbacks } from "../voiceRoom";
import { VoiceRoomConnection } from "../voiceRoomConnection";
import { FakeAudioContext, FakeRoom, fakeMedia, fakeSuppressorLoader, fakeVoiceGateLoader } from "./fakes";

export const SETTINGS: VoiceRoomSettings = { inputVolume: 100, outputVolume: 100 };

export function roomOnFakes(
  options: {
    settings?: Partial<VoiceRoomSettings>;
    callbacks?: VoiceRoomCallbacks;
    media?: ReturnType<typeof fakeMedia>;
    room?: FakeRoom;
    loadSuppressor?: ReturnType<typeof fakeSuppressorLoader>;
    loadVoiceGate?: ReturnType<typeof fakeVoiceGateLoader>;
    roomMicrophone?: RoomMicrophoneStore;
    /** The page's audio output; one of the room's own, over a fake context, unless given. */
    output?: AudioOutput;
  } = {},
) {
  const roomMicrophone = options.roomMicrophone ?? createRoomMicrophone();
  const loadSuppressor = options.loadSuppressor ?? fakeSuppressorLoader();
  const loadVoiceGate = options.loadVoiceGate ?? fakeVoiceGateLoader();
  const room = options.room ?? new FakeRoom();
  const media = options.media ?? fakeMedia();
  const audio = new RemoteAudioElements();
  const output =
    options.output ?? createAudioOutput({ makeContext: () => new FakeAudioContext({}) as unknown as AudioContext });
  const log = vi.fn();
  const logError = vi.fn();
  const playTone = vi.fn();
  const showToast = vi.fn();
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
      loadVoiceGate,
      remoteAudio: audio,
      output,
      roomMicrophone,
      log,
      logError,
      playTone,
      showToast,
      now: () => 1000,
    },
  );
  return {
    room,
    media,
    audio,
    output,
    connection,
    log,
    logError,
    playTone,
    showToast,
    loadSuppressor,
    loadVoiceGate,
    roomMicrophone,
  };
}

/** Fake timers, no audio context left open and an empty document before each test. */
export function cleanRoomEachTest(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeAudioContext.open.clear();
    document.body.innerHTML = "";
  });
  afterEach(() => vi.useRealTimers());
}
