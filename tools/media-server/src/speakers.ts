// Active-speaker detection from the RFC 6464 audio level of received packets.

/** Window over which loudness is judged. */
export const SPEAKER_WINDOW_MS = 400;
/** Packets at or above this loudness (-dBov at or below it) count as speech. */
export const LOUD_DBOV = 40;
/** Loud packets needed in one window (20 ms packets: 8 = 160 ms of speech in 400 ms). */
export const MIN_LOUD_PACKETS = 8;

export interface SpeakerChange {
  /** Participant sid. */
  sid: string;
  /** Linear loudness 0..1 (0 when inactive). */
  level: number;
  active: boolean;
}

/** RFC 6464 carries -dBov 0..127; 0 is the loudest. */
export function dbovToLevel(dbov: number): number {
  return Math.pow(10, -dbov / 20);
}

export class SpeakerDetector {
  private readonly loud = new Map<string, { at: number; dbov: number }[]>();
  private readonly activeLevels = new Map<string, number>();

  observe(sid: string, dbov: number, nowMs: number): void {
    if (dbov > LOUD_DBOV) return;
    let samples = this.loud.get(sid);
    if (!samples) {
      samples = [];
      this.loud.set(sid, samples);
    }
    samples.push({ at: nowMs, dbov });
  }

  /** Forgets a participant; reports it inactive if it was speaking. */
  remove(sid: string): SpeakerChange[] {
    this.loud.delete(sid);
    if (!this.activeLevels.delete(sid)) return [];
    return [{ sid, level: 0, active: false }];
  }

  /** Everyone speaking now, for a participant who has just joined. */
  active(): SpeakerChange[] {
    return [...this.activeLevels].map(([sid, level]) => ({ sid, level, active: true }));
  }

  /** Judges the last window and returns the participants whose state changed. */
  evaluate(nowMs: number): SpeakerChange[] {
    const changes: SpeakerChange[] = [];
    const sids = new Set([...this.loud.keys(), ...this.activeLevels.keys()]);
    for (const sid of sids) {
      const samples = (this.loud.get(sid) ?? []).filter((s) => s.at > nowMs - SPEAKER_WINDOW_MS);
      if (samples.length > 0) this.loud.set(sid, samples);
      else this.loud.delete(sid);
      const speaking = samples.length >= MIN_LOUD_PACKETS;
      const wasSpeaking = this.activeLevels.has(sid);
      if (speaking && !wasSpeaking) {
        const level = samples.reduce((sum, s) => sum + dbovToLevel(s.dbov), 0) / samples.length;
        this.activeLevels.set(sid, level);
        changes.push({ sid, level, active: true });
      } else if (!speaking && wasSpeaking) {
        this.activeLevels.delete(sid);
        changes.push({ sid, level: 0, active: false });
      }
    }
    return changes;
  }
}
