/**
 * One audio output for the app's short tones (the notification cues, the mute and deafen confirmations):
 * made on first use and suspended whenever no tone sounds. A suspended context holds no output stream and
 * no render thread, so a player who heard one cue does not keep an output rendering silence all game long,
 * and a tone does not cost a context of its own.
 */
export interface ToneOutput {
  /** Runs `schedule` on the output, resumed if need be; it answers the oscillators it started. */
  play(schedule: (context: AudioContext, now: number) => OscillatorNode[]): void;
}

export function createToneOutput(makeContext: () => AudioContext = () => new AudioContext()): ToneOutput {
  let context: AudioContext | null = null;
  let sounding = 0;
  return {
    play(schedule) {
      context ??= makeContext();
      const output = context;
      // Also after a suspension that is still under way: the engine settles the two in order.
      void output.resume().catch(() => undefined);
      const oscillators = schedule(output, output.currentTime);
      sounding += oscillators.length;
      for (const oscillator of oscillators) {
        oscillator.onended = () => {
          sounding -= 1;
          if (sounding === 0) void output.suspend().catch(() => undefined);
        };
      }
    },
  };
}

/** The output every tone of the app shares. */
export const toneOutput = createToneOutput();
