// The microphone of a quiet room with a PC's fan in it.
import { FAN_DB } from "./settings";

/**
 * A fan's hum as a sample function: white noise (a fixed sequence) through a one-pole low-pass at 1 kHz,
 * at FAN_DB. Called once per sample, in order.
 */
export function fanNoise(sampleRate = 48000) {
  const pole = 1 - Math.exp((-2 * Math.PI * 1000) / sampleRate);
  // The low-pass keeps sqrt(pole / (2 - pole)) of the white noise's RMS (1 / sqrt(3) for uniform noise).
  const scale = 10 ** (FAN_DB / 20) / (Math.sqrt(pole / (2 - pole)) / Math.sqrt(3));
  // xorshift32 in 32-bit integer arithmetic: a sequence that does not repeat within the file.
  let seed = 2463534242;
  let value = 0;
  return () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    value += pole * (((seed >>> 0) / 2147483648 - 1) * scale - value);
    return value;
  };
}
