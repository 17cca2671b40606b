// Microphone capture and the input chain whose gain follows the input volume.
import { wantedSuppressor, type Suppressor, type SuppressorLoader } from "./noiseSuppressor";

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
  /** The capture; null while it rests (see restCapture). */
  stream: MediaStream | null;
  context: AudioContext;
  /** RNNoise between the capture and the gain; null when the engine's own suppression (or none) is used. */
  suppressor: Suppressor | null;
  /** The capture's node; a fresh one each time the microphone opens. */
  source: MediaStreamAudioSourceNode;
  gain: GainNode;
  /** The microphone is closed: the context is suspended and the capture out of the graph. */
  held: boolean;
}

export interface InputChainSettings extends CaptureSettings {
  /** Percent, 0…200. */
  inputVolume: number;
}

export interface InputChainDeps {
  media: MediaFacilities;
  loadSuppressor: SuppressorLoader;
  log: (...args: unknown[]) => void;
}

/**
 * Captures the chosen microphone into context → source → suppressor (when wanted and loadable) → gain.
 * The engine's own suppression stays on in front of RNNoise: alone, RNNoise takes only 4–10 dB off loud
 * broadband noise (measured on white noise), the two together more than 10 dB. Whatever was built is
 * released again when a step fails.
 */
export async function openInputChain(settings: InputChainSettings, deps: InputChainDeps): Promise<InputChain> {
  const context = deps.media.createAudioContext({ sampleRate: SAMPLE_RATE });
  let suppressor: Suppressor | null = null;
  let stream: MediaStream | null = null;
  try {
    const wanted = settings.noiseSuppression ?? true;
    suppressor = await wantedSuppressor(wanted, context, deps.loadSuppressor, deps.log);
    stream = await deps.media.getUserMedia(microphoneConstraints({ ...settings, noiseSuppression: wanted }));
    const source = context.createMediaStreamSource(stream);
    const gain = context.createGain();
    gain.gain.value = settings.inputVolume / 100;
    (suppressor ? source.connect(suppressor.node) : source).connect(gain);
    return { stream, context, suppressor, source, gain, held: false };
  } catch (error) {
    closeInputChain({ stream, context, suppressor });
    throw error;
  }
}

/**
 * While the microphone is closed nothing of the chain is heard, so nothing of it runs: the context is
 * suspended (no render thread, no output stream of its own, RNNoise idle), and the capture leaves the graph.
 * Opening resumes the context with a fresh source node: the old one's buffer would hold up to 100 ms of
 * sound from before the opening, and that much delay on everything after it.
 */
export function holdInputChain(chain: InputChain, held: boolean): void {
  if (chain.held === held) return;
  chain.held = held;
  const { context, suppressor, gain } = chain;
  chain.source.disconnect();
  if (held) {
    suppressor?.node.disconnect();
    void context.suspend().catch(() => undefined);
    return;
  }
  if (!chain.stream) return;
  chain.source = context.createMediaStreamSource(chain.stream);
  (suppressor ? chain.source.connect(suppressor.node) : chain.source).connect(gain);
  void context.resume().catch(() => undefined);
}

/**
 * A player who mutes an open microphone may keep it muted for long: then the capture itself ends (the device
 * is released; its capture, echo cancellation and suppression stop, about 1.5 % of a core), and the chain
 * stays closed until a new capture is given to it. Push-to-talk keeps its capture: a press is heard at once.
 */
export function restCapture(chain: InputChain): void {
  holdInputChain(chain, true);
  stopStream(chain.stream);
  chain.stream = null;
}

/** The chain's sound as a track to publish. */
export function publishableTrack(chain: InputChain): MediaStreamTrack {
  const destination = chain.context.createMediaStreamDestination();
  chain.gain.connect(destination);
  const [track] = destination.stream.getAudioTracks();
  if (!track) throw new Error("input chain has no audio track");
  return track;
}

type PartOfChain = Pick<InputChain, "context"> & { stream: MediaStream | null; suppressor: Suppressor | null };

export function closeInputChain({ stream, context, suppressor }: PartOfChain): void {
  suppressor?.destroy();
  void context.close().catch(() => undefined);
  stopStream(stream);
}

export function stopStream(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}
