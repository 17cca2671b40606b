/** A mono 16-bit PCM WAV file's bytes; `sample(t)` gives the value (-1…1) at `t` seconds. */
export function wavBytes(seconds: number, sample: (t: number) => number, sampleRate?: number): Buffer;
