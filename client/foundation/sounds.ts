/** The three notification cues, each two sine tones on the app's tone output. */
import { createAudioOutput } from "./audioOutput";
import { createToneOutput, toneOutput } from "./toneOutput";

export type Cue = "join" | "leave" | "message";

export interface Tone {
  frequency: number;
  start: number;
  end: number;
  level: number;
  floor: number;
}

export const CUES: Record<Cue, [Tone, Tone]> = {
  join: [
    { frequency: 600, start: 0, end: 0.1, level: 0.2, floor: 0.01 },
    { frequency: 900, start: 0.08, end: 0.23, level: 0.2, floor: 0.01 },
  ],
  leave: [
    { frequency: 700, start: 0, end: 0.1, level: 0.2, floor: 0.01 },
    { frequency: 450, start: 0.08, end: 0.23, level: 0.2, floor: 0.01 },
  ],
  message: [
    { frequency: 800, start: 0, end: 0.04, level: 0.12, floor: 0.001 },
    { frequency: 1000, start: 0.04, end: 0.07, level: 0.1, floor: 0.001 },
  ],
};

export interface Sounds {
  play(cue: Cue): void;
}

/** `makeContext` gives the cues an output of their own (tests); otherwise they share the app's. */
export function createSounds(makeContext?: () => AudioContext): Sounds {
  const output = makeContext ? createToneOutput(createAudioOutput({ makeContext })) : toneOutput;
  return {
    play(cue) {
      try {
        output.play((context, now, destination) =>
          CUES[cue].map((tone) => {
            const oscillator = context.createOscillator();
            const gain = context.createGain();
            oscillator.type = "sine";
            oscillator.frequency.value = tone.frequency;
            gain.gain.setValueAtTime(tone.level, now + tone.start);
            gain.gain.exponentialRampToValueAtTime(tone.floor, now + tone.end);
            oscillator.connect(gain);
            gain.connect(destination);
            oscillator.start(now + tone.start);
            oscillator.stop(now + tone.end);
            return oscillator;
          }),
        );
      } catch (error) {
        console.log("Error", error);
      }
    },
  };
}
