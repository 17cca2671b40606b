// The benchmarks' sound server settings.

/** SOUND_RATE=48000: the sound server offers 48 kHz, as PipeWire does (PulseAudio's own default is 44.1 kHz). */
export const SOUND_RATE = process.env.SOUND_RATE ? Number(process.env.SOUND_RATE) : undefined;
