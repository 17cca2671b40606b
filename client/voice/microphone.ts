// Microphone capture and the input chain whose gain follows the input volume.

export const SAMPLE_RATE = 48000;
export const AUDIO_BITRATE = 64000;

export interface CaptureSettings {
  micDeviceId?: string;
  noiseSuppression?: boolean;
}

export interface MediaFacilities {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createAudioContext(options: AudioContextOptions): AudioContext;
}

export const browserMedia: MediaFacilities = {
  getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
  createAudioContext: (options) => new AudioContext(options),
};

/** A device id to ask for, or undefined for the system default. */
export function chosenDevice(deviceId: string | undefined): string | undefined {
  return deviceId && deviceId !== "default" ? deviceId : undefined;
}

export function microphoneConstraints({ micDeviceId, noiseSuppression }: CaptureSettings): MediaStreamConstraints {
  const device = chosenDevice(micDeviceId);
  return {
    audio: {
      noiseSuppression: noiseSuppression ?? true,
      echoCancellation: true,
      autoGainControl: false,
      sampleRate: SAMPLE_RATE,
      channelCount: 1,
      ...(device ? { deviceId: { exact: device } } : {}),
    },
  };
}

/** Options for the LiveKit client's own capture when ours failed; the device is only preferred. */
export function fallbackCaptureOptions({ micDeviceId, noiseSuppression }: CaptureSettings) {
  const device = chosenDevice(micDeviceId);
  return {
    noiseSuppression: noiseSuppression ?? true,
    echoCancellation: true,
    autoGainControl: false,
    ...(device ? { deviceId: device } : {}),
  };
}

export interface InputChain {
  stream: MediaStream;
  context: AudioContext;
  gain: GainNode;
  track: MediaStreamTrack;
}

/** Builds context → source → gain → destination around a captured stream. */
export function buildInputChain(
  stream: MediaStream,
  inputVolume: number,
  createAudioContext: MediaFacilities["createAudioContext"],
): InputChain {
  const context = createAudioContext({ sampleRate: SAMPLE_RATE });
  try {
    const source = context.createMediaStreamSource(stream);
    const gain = context.createGain();
    gain.gain.value = inputVolume / 100;
    const destination = context.createMediaStreamDestination();
    source.connect(gain).connect(destination);
    const [track] = destination.stream.getAudioTracks();
    if (!track) throw new Error("input chain has no audio track");
    return { stream, context, gain, track };
  } catch (error) {
    void context.close().catch(() => undefined);
    throw error;
  }
}

export function stopStream(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}
