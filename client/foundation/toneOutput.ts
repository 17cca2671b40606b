/**
 * The app's short tones (the notification cues, the mute and deafen confirmations) on the page's audio output,
 * held only while a tone sounds: a player who heard one cue does not keep an output rendering silence all
 * game long, and a tone does not cost a context of its own.
 */
import { audioOutput, type AudioOutput, type OutputHold } from "./audioOutput";

export interface ToneOutput {
  /**
   * Runs `schedule` on the output, started if need be; it connects its tones to `destination` and answers
   * the oscillators it started.
   */
  play(schedule: (context: AudioContext, now: number, destination: AudioNode) => OscillatorNode[]): void;
}

export function createToneOutput(output: AudioOutput = audioOutput): ToneOutput {
  /** Every tone passes here, so that the output places one node however many tones sound. */
  let tones: GainNode | null = null;
  let hold: OutputHold | null = null;
  let sounding = 0;
  const rest = () => {
    hold?.release();
    hold = null;
  };
  return {
    play(schedule) {
      const context = output.context();
      if (!tones) {
        tones = context.createGain();
        output.connect(tones);
      }
      // Also after a suspension that is still under way: the engine settles the two in order.
      hold ??= output.hold();
      let oscillators: OscillatorNode[] = [];
      try {
        oscillators = schedule(context, context.currentTime, tones);
      } finally {
        if (sounding === 0 && oscillators.length === 0) rest();
      }
      sounding += oscillators.length;
      for (const oscillator of oscillators) {
        oscillator.onended = () => {
          sounding -= 1;
          if (sounding === 0) rest();
        };
      }
    },
  };
}

/** The output every tone of the app shares. */
export const toneOutput = createToneOutput();
