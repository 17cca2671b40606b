// Short confirmation tones of the mute and deafen toggles: a fresh context, one sine
// oscillator through a gain of 0.1 for 0.1 s. Failures are ignored.

export function playTone(frequency: number, createContext: () => AudioContext = () => new AudioContext()): void {
  try {
    const context = createContext();
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    gain.gain.value = 0.1;
    oscillator.connect(gain).connect(context.destination);
    // Each tone has its own context; close it when the tone ends so none pile up.
    oscillator.onended = () => void context.close().catch(() => undefined);
    oscillator.start();
    oscillator.stop(context.currentTime + 0.1);
  } catch {
    // no audio output: the toggle works without its tone
  }
}
