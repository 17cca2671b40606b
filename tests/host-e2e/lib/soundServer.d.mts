/** The output devices, by sink name, with the label a device list shows for each. */
export const SINKS: { readonly headset: "Headset"; readonly speakers: "Speakers" };
export type Sink = keyof typeof SINKS;
export const DEVICE_RATE: number;
export const PULSEAUDIO_DEFAULT_RATE: number;
export const QUIET_SOURCE: string;
export const SPEECH_SOURCE: string;

/** Why the sound server cannot run here, or null when it can. */
export function soundServerMissing(): string | null;

export interface Level {
  /** Root mean square and peak of the samples, full scale 1. */
  rms: number;
  peak: number;
  /** The sum of the squared samples. */
  energy: number;
  samples: number;
}

/** A sink's monitor, recorded from the start; positions count samples at 48 kHz. */
export interface Recording {
  /** The position reached now. */
  mark(): number;
  /** The level from `from` to what has arrived now. */
  levelSince(from: number): Level;
}

/** A client's stream: its application's name and its rate in Hz. */
export interface Stream {
  application: string;
  rate: number;
}

export interface SoundServer<Recorded extends boolean = true> {
  /** The daemon's process. */
  pid: number;
  /** The environment a browser or the program needs to play through this server. */
  env: { PULSE_SERVER: string };
  /** Both sinks' monitors, when started with `record`. */
  recordings: Recorded extends true ? Record<Sink, Recording> : null;
  /** With the speech sink: the default source is the quiet microphone (null) or the one that hears `file`. */
  speak(file: string | null): void;
  /** What the server's clients play now: each stream's sink and whether it is corked (paused). */
  streams(): Array<Stream & { sink: Sink | "speech" | null; corked: boolean }>;
  /** What the server's clients capture now. */
  captures(): Stream[];
  stop(): Promise<void>;
}

export interface SoundServerOptions<Recorded extends boolean> {
  record?: Recorded;
  speech?: boolean;
  defaultRate?: number;
}

/** Starts the server in a fresh folder; `stop()` ends it and removes the folder. */
export function startSoundServer<Recorded extends boolean = true>(
  options?: SoundServerOptions<Recorded>,
): Promise<SoundServer<Recorded>>;
