// A mono 16-bit PCM WAV file's bytes, sample by sample: a microphone for `--use-file-for-fake-audio-capture`,
// which the web engine plays in a loop. The browser suites (client/e2e) write theirs with it too.
export function wavBytes(seconds, sample, sampleRate = 48000) {
  const samples = Math.round(seconds * sampleRate);
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20); // PCM
  wav.writeUInt16LE(1, 22); // mono
  wav.writeUInt32LE(sampleRate, 24);
  wav.writeUInt32LE(sampleRate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) {
    wav.writeInt16LE(Math.round(Math.max(-1, Math.min(1, sample(i / sampleRate))) * 32767), 44 + i * 2);
  }
  return wav;
}
