// Short confirmation tones of the mute and deafen toggles: one sine oscillator through a gain of 0.1 for
// 0.1 s, on the app's shared tone output. Failures are ignored.
import { toneOutput, type ToneOutput } from "../foundation/toneOutput";

export const TONE_SECONDS = 0.1;
export const TONE_LEVEL = 0.1;

/** The tone of each toggle, in Hz: lower when something goes off. */
export const TOGGLE_TONES = { mute: 300, unmute: 500, deafen: 200, undeafen: 400 } as const;

export function playTone(frequency: number, output: ToneOutput = toneOutput): void {
  try {
    output.play((context, now, destination) => {
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      oscillator.type = "sine";
      oscillator.frequency.value = frequency;
      gain.gain.value = TONE_LEVEL;
      oscillator.connect(gain).connect(destination);
      oscillator.start(now);
      oscillator.stop(now + TONE_SECONDS);
      return [oscillator];
    });
  } catch {
    // no audio output: the toggle works without its tone
  }
}
