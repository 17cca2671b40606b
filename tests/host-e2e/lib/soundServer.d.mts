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

/** The server's devices, to play on. */
export interface SoundDevices {
  /** The environment a browser or the program needs to play through this server. */
  env: Record<string, string>;
  /** The server's process. */
  pid: number;
  /** What the server's clients play now: each stream's sink and whether it is corked (paused). */
  streams(): Array<{ sink: Sink | null; corked: boolean }>;
  stop(): Promise<void>;
}

export interface SoundServer extends SoundDevices {
  recordings: Record<Sink, Recording>;
}

/**
 * Starts the server in a fresh folder and records both sinks, or, with `record: false`, only offers its
 * devices; `stop()` ends it and removes the folder.
 */
export function startSoundServer(): Promise<SoundServer>;
export function startSoundServer(options: { record: false }): Promise<SoundDevices>;
