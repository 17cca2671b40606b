/**
 * The app's short tones (the notification cues, the mute and deafen confirmations) on the page's audio output,
 * held only while a tone sounds: a player who heard one cue does not keep an output rendering silence all
 * game long, and a tone does not cost a context of its own.
 */
import { audioOutput, type AudioOutput, type OutputHold } from "./audioOutput";

export type ToneSchedule = (context: AudioContext, now: number, destination: AudioNode) => OscillatorNode[];

export interface ToneOutput {
  /**
   * Runs `schedule` once the output plays; it connects its tones to `destination` and answers the oscillators
   * it started. A failure is logged; an output the engine does not start plays nothing.
   */
  play(schedule: ToneSchedule): void;
}

export function createToneOutput(output: AudioOutput = audioOutput): ToneOutput {
  /** Every tone passes here, so that the output places one node however many tones sound. */
  let tones: GainNode | null = null;
  let hold: OutputHold | null = null;
  /** Tones waiting for the output to start, and oscillators sounding. */
  let waiting = 0;
  let sounding = 0;
  const restIfQuiet = () => {
    if (waiting > 0 || sounding > 0) return;
    hold?.release();
    hold = null;
  };
  const start = (schedule: ToneSchedule, context: AudioContext, destination: AudioNode) => {
    try {
      const oscillators = schedule(context, context.currentTime + output.lead(), destination);
      sounding += oscillators.length;
      for (const oscillator of oscillators) {
        oscillator.onended = () => {
          sounding -= 1;
          restIfQuiet();
        };
      }
    } catch (error) {
      console.log("Error", error);
    }
  };
  return {
    play(schedule) {
      const context = output.context();
      if (!tones) {
        tones = context.createGain();
        output.connect(tones);
      }
      const destination = tones;
      // Scheduled once the output plays, and as far ahead as it needs: an older engine's element takes
      // nothing of what sounded before its output stream runs.
      hold ??= output.hold();
      waiting += 1;
      void hold.refused.then((refused) => {
        waiting -= 1;
        if (!refused) start(schedule, context, destination);
        restIfQuiet();
      });
    },
  };
}

/** The output every tone of the app shares. */
export const toneOutput = createToneOutput();
