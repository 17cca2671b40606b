/** The output devices, by sink name, with the label a device list shows for each. */
export const SINKS: { readonly headset: "Headset"; readonly speakers: "Speakers" };
export type Sink = keyof typeof SINKS;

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

export interface SoundServer {
  /** The environment a browser or the program needs to play through this server. */
  env: Record<string, string>;
  recordings: Record<Sink, Recording>;
  /** What the server's clients play now: each stream's sink and whether it is corked (paused). */
  streams(): Array<{ sink: Sink | null; corked: boolean }>;
  stop(): Promise<void>;
}

/** Starts the server in a fresh folder and records both sinks; `stop()` ends it and removes the folder. */
export function startSoundServer(): Promise<SoundServer>;
