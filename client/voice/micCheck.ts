// The microphone check of the sound tab: the chosen microphone through the same chain as in a room
// (suppressor, input volume), a level meter, and, when asked, the sound played back on the chosen
// speakers at the output volume. The meter is read only while someone may look at it, and its level moves
// in steps, so a flat signal changes nothing on the screen.
import { createStore, type Store } from "../foundation/store";
import { chosenDevice, closeInputChain, openInputChain, type InputChain, type InputChainDeps, type InputChainSettings } from "./microphone";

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
}

interface Running {
  chain: InputChain;
  analyser: AnalyserNode;
  samples: Float32Array<ArrayBuffer>;
  playbackGain: GainNode;
  output: HTMLAudioElement;
}

const captureKey = (s: MicCheckSettings) => JSON.stringify([chosenDevice(s.micDeviceId) ?? "", s.noiseSuppression ?? true]);

export class MicCheck {
  readonly state: Store<MicCheckState> = createStore<MicCheckState>({ level: 0, playback: false });
  private settings: MicCheckSettings | null = null;
  private running: Running | null = null;
  /** Each opening counts; an opening that finishes after a newer one (or a stop) is dropped. */
  private generation = 0;
  private watching = false;
  private timer: unknown = null;

  constructor(private readonly deps: MicCheckDeps) {}

  /** Opens the microphone on the first call, opens it again when the device or the suppression changes. */
  update(settings: MicCheckSettings): void {
    const previous = this.settings;
    this.settings = settings;
    if (!previous || captureKey(previous) !== captureKey(settings)) void this.open(settings);
    else this.applyLevels();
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
    this.release();
    this.syncTimer();
    this.state.set({ level: 0, playback: false });
  }

  private async open(settings: MicCheckSettings): Promise<void> {
    const generation = ++this.generation;
    this.release();
    this.state.set({ level: 0 });
    let chain: InputChain;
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
    const { context } = chain;
    const analyser = context.createAnalyser();
    const playbackGain = context.createGain();
    const destination = context.createMediaStreamDestination();
    chain.gain.connect(analyser);
    playbackGain.connect(destination);
    const output = this.deps.createAudio?.() ?? new Audio();
    output.srcObject = destination.stream;
    this.running = { chain, analyser, samples: new Float32Array(analyser.fftSize), playbackGain, output };
    this.applyLevels();
    this.syncTimer();
  }

  private applyLevels(): void {
    const { running, settings } = this;
    if (!running || !settings) return;
    running.chain.gain.gain.value = settings.muted ? 0 : settings.inputVolume / 100;
    running.playbackGain.gain.value = settings.outputVolume / 100;
    const { output } = running;
    const sink = chosenDevice(settings.speakerDeviceId) ?? "";
    if (typeof output.setSinkId === "function" && output.sinkId !== sink) {
      output.setSinkId(sink).catch((error: unknown) => this.deps.log("[VoiceRoom] Output device error:", error));
    }
    if (this.state.get().playback) {
      running.chain.gain.connect(running.playbackGain);
      void output.play().catch(() => undefined);
    } else {
      try {
        running.chain.gain.disconnect(running.playbackGain);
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
    const { analyser, samples } = this.running;
    analyser.getFloatTimeDomainData(samples);
    const level = meterLevel(samples);
    if (level !== this.state.get().level) this.state.set({ level });
  }

  private release(): void {
    const running = this.running;
    this.running = null;
    if (!running) return;
    running.output.pause();
    running.output.srcObject = null;
    closeInputChain(running.chain);
  }
}
