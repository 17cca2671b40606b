// Voice activation: the open microphone sends only while its sound is above the player's threshold, and a
// short while after it falls below, so that the ends of words are not cut. Pure logic, shared by the audio
// worklet that runs it on the audio thread and by its tests.

/** The threshold's range on the level meter's decibel scale (full scale is 0 dB). */
export const THRESHOLD_MIN_DB = -60;
export const THRESHOLD_MAX_DB = 0;
/** Where a player starts who switches voice activation on: above a quiet room, below a voice at arm's length. */
export const DEFAULT_THRESHOLD_DB = -40;
/** The worklet processor's name, and the messages to it and from it. */
export const GATE_PROCESSOR = "veriv-voice-gate";
export interface GateSettingMessage {
  thresholdDb: number;
}
export interface GateChangeMessage {
  open: boolean;
}

/** How long the microphone stays open after the sound falls below the threshold. */
export const HOLD_SECONDS = 0.4;

export interface GateState {
  open: boolean;
  /** Seconds since the sound was last above the threshold. */
  quiet: number;
}

export const CLOSED_GATE: GateState = { open: false, quiet: HOLD_SECONDS };

/** Loudness of a block of samples in dB of full scale (-Infinity for silence). */
export function blockLevelDb(samples: Float32Array): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i += 1) sum += samples[i] * samples[i];
  const rms = Math.sqrt(sum / Math.max(1, samples.length));
  return rms > 0 ? 20 * Math.log10(rms) : -Infinity;
}

/** The gate after a block of `seconds` whose level was `levelDb`: it opens at once and closes after the hold. */
export function gateStep(state: GateState, levelDb: number, thresholdDb: number, seconds: number): GateState {
  if (levelDb >= thresholdDb) return { open: true, quiet: 0 };
  const quiet = state.quiet + seconds;
  return { open: quiet < HOLD_SECONDS, quiet };
}

/** A stored threshold in whole dB within the range, or null (voice activation off) when absent or unreadable. */
export function storedThreshold(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.round(Math.min(THRESHOLD_MAX_DB, Math.max(THRESHOLD_MIN_DB, value)));
}
