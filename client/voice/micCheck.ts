// The microphone check of the sound tab: the chosen microphone through the same chain as in a room
// (suppressor, input volume), a level meter, and, when asked, the sound played back on the chosen
// speakers at the output volume. The meter is read only while someone may look at it, and its level moves
// in steps, so a flat signal changes nothing on the screen. In a voice room that captures the chosen
// microphone the check listens to the room's chain rather than capturing it a second time.
import { routeTo } from "../foundation/audioOutput";
import { createStore, type Store } from "../foundation/store";
import {
  chosenDevice,
  closeInputChain,
  holdInputChain,
  openInputChain,
  syncInputGraph,
  type InputChain,
  type InputChainDeps,
  type InputChainSettings,
} from "./microphone";
import { captureKey, matchingRoomChain, roomMicrophone, type RoomMicrophoneStore } from "./roomMicrophone";

export interface MicCheckSettings extends InputChainSettings {
  /** Percent, 0…200. */
  outputVolume: number;
  speakerDeviceId?: string;
  /** The player's microphone is muted in the room: the check hears what the room would, nothing. */
  muted: boolean;
}

export interface MicCheckState {
  /** Percent of the meter, in steps of `METER_STEP`. */
  level: number;
  playback: boolean;
}

/** Sound below this is silence on the meter; the meter's scale runs from here to full scale. */
export const METER_FLOOR_DB = -60;
export const METER_STEP = 5;
export const METER_INTERVAL_MS = 50;

/** The meter's level for a block of samples: their loudness on a decibel scale, in whole steps. */
export function meterLevel(samples: Float32Array): number {
  let sum = 0;
  for (const sample of samples) sum += sample * sample;
  const rms = Math.sqrt(sum / Math.max(1, samples.length));
  const db = rms > 0 ? 20 * Math.log10(rms) : -Infinity;
  if (db <= METER_FLOOR_DB) return 0;
  const percent = Math.min(100, ((db - METER_FLOOR_DB) / -METER_FLOOR_DB) * 100);
  return Math.round(percent / METER_STEP) * METER_STEP;
}

export interface MicCheckDeps extends InputChainDeps {
  /** The element that plays the check back. */
  createAudio?: () => HTMLAudioElement;
  setInterval?: (fn: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
  /** The connected room's chain, when there is one. */
  roomMicrophone?: RoomMicrophoneStore;
}

interface Running {
  chain: InputChain;
  /** The room's chain: listened to, and left as it is when the check ends. */
  borrowed: boolean;
  /** Silent while the room's microphone is muted; the chain's own gain is the input volume. */
  gate: GainNode;
  analyser: AnalyserNode;
  samples: Float32Array<ArrayBuffer>;
  playbackGain: GainNode;
  output: HTMLAudioElement;
}

export class MicCheck {
  readonly state: Store<MicCheckState> = createStore<MicCheckState>({ level: 0, playback: false });
  private settings: MicCheckSettings | null = null;
  private running: Running | null = null;
  /** Each opening counts; an opening that finishes after a newer one (or a stop) is dropped. */
  private generation = 0;
  private watching = false;
  private timer: unknown = null;
  private readonly room: RoomMicrophoneStore;
  /** The room's chain the latest opening listens to; null while the check has its own capture. */
  private listenedRoomChain: InputChain | null = null;
  private unfollowRoom: (() => void) | null = null;

  constructor(private readonly deps: MicCheckDeps) {
    this.room = deps.roomMicrophone ?? roomMicrophone;
  }

  /**
   * Opens the microphone on the first call, opens it again when the device or the suppression changes, or
   * when a room's chain that captures them comes or goes.
   */
  update(settings: MicCheckSettings): void {
    const previous = this.settings;
    this.settings = settings;
    this.unfollowRoom ??= this.room.subscribe(() => this.followRoom());
    const roomChain = matchingRoomChain(this.room.get().current, settings);
    if (!previous || captureKey(previous) !== captureKey(settings) || roomChain !== this.listenedRoomChain) {
      void this.open(settings, roomChain);
    } else {
      this.applyLevels();
    }
  }

  setPlayback(playback: boolean): void {
    this.state.set({ playback });
    this.applyLevels();
  }

  /** The meter is read while the window is in front, and rests otherwise. */
  setWatching(watching: boolean): void {
    this.watching = watching;
    this.syncTimer();
  }

  stop(): void {
    this.generation += 1;
    this.settings = null;
    this.unfollowRoom?.();
    this.unfollowRoom = null;
    this.release();
    this.syncTimer();
    this.state.set({ level: 0, playback: false });
  }

  private followRoom(): void {
    const { settings } = this;
    if (!settings) return;
    const roomChain = matchingRoomChain(this.room.get().current, settings);
    if (roomChain !== this.listenedRoomChain) void this.open(settings, roomChain);
  }

  private async open(settings: MicCheckSettings, roomChain: InputChain | null): Promise<void> {
    const generation = ++this.generation;
    this.release();
    this.listenedRoomChain = roomChain;
    this.state.set({ level: 0 });
    let chain: InputChain;
    if (roomChain) {
      chain = roomChain;
    } else {
      try {
        chain = await openInputChain(settings, this.deps);
      } catch (error) {
        if (generation === this.generation) this.deps.log("[VoiceRoom] Microphone check error:", error);
        return;
      }
      if (generation !== this.generation) {
        closeInputChain(chain);
        return;
      }
    }
    // The graph runs while the check listens, even where the room publishes its capture unprocessed.
    chain.listeners += 1;
    if (roomChain) syncInputGraph(chain);
    else holdInputChain(chain, false);
    const { context } = chain;
    const gate = context.createGain();
    const analyser = context.createAnalyser();
    const playbackGain = context.createGain();
    const destination = context.createMediaStreamDestination();
    chain.gain.connect(gate).connect(analyser);
    playbackGain.connect(destination);
    const output = this.deps.createAudio?.() ?? new Audio();
    output.srcObject = destination.stream;
    this.running = {
      chain,
      borrowed: roomChain !== null,
      gate,
      analyser,
      samples: new Float32Array(analyser.fftSize),
      playbackGain,
      output,
    };
    this.applyLevels();
    this.syncTimer();
  }

  private applyLevels(): void {
    const { running, settings } = this;
    if (!running || !settings) return;
    // The room sets its own chain's input volume.
    if (!running.borrowed) running.chain.gain.gain.value = settings.inputVolume / 100;
    running.gate.gain.value = settings.muted ? 0 : 1;
    running.playbackGain.gain.value = settings.outputVolume / 100;
    const { output } = running;
    void routeTo(output, chosenDevice(settings.speakerDeviceId) ?? "", this.deps.log);
    if (this.state.get().playback) {
      running.gate.connect(running.playbackGain);
      void output.play().catch(() => undefined);
    } else {
      try {
        running.gate.disconnect(running.playbackGain);
      } catch {
        // not connected
      }
      output.pause();
    }
  }

  private syncTimer(): void {
    const wanted = this.watching && this.running !== null;
    if (wanted && this.timer === null) {
      this.timer = (this.deps.setInterval ?? setInterval)(() => this.readLevel(), METER_INTERVAL_MS);
    } else if (!wanted && this.timer !== null) {
      (this.deps.clearInterval ?? ((handle) => clearInterval(handle as ReturnType<typeof setInterval>)))(this.timer);
      this.timer = null;
    }
  }

  private readLevel(): void {
    if (!this.running) return;
    const { analyser, samples, chain } = this.running;
    analyser.getFloatTimeDomainData(samples);
    // A closed room microphone suspends its chain, whose analyser then keeps the sound from before closing.
    const level = chain.held ? 0 : meterLevel(samples);
    if (level !== this.state.get().level) this.state.set({ level });
  }

  private release(): void {
    const running = this.running;
    this.running = null;
    if (!running) return;
    running.output.pause();
    running.output.srcObject = null;
    if (!running.borrowed) {
      closeInputChain(running.chain);
      return;
    }
    running.chain.gain.disconnect(running.gate);
    for (const node of [running.gate, running.analyser, running.playbackGain]) node.disconnect();
    running.chain.listeners -= 1;
    syncInputGraph(running.chain);
  }
}
