// Microphone capture and the input chain. The chain's graph (RNNoise, the input volume's gain, the voice
// gate that listens beside what is sent) runs only while one of its stages has work; otherwise the capture
// itself is published, and the graph's audio context, which would keep an output stream of its own open on
// the sound server, rests.
import { wantedSuppressor, type Suppressor, type SuppressorLoader } from "./noiseSuppressor";
import type { VoiceGate } from "./voiceGateNode";

export const SAMPLE_RATE = 48000;
export const AUDIO_BITRATE = 64000;

export interface CaptureSettings {
  micDeviceId?: string;
  /** The engine's suppressor; on by default. */
  noiseSuppression?: boolean;
  /** RNNoise on top of the engine's suppressor, while noise suppression is on; off by default. */
  strongNoiseSuppression?: boolean;
  /** On by default; a player with a headset may switch it off. */
  echoCancellation?: boolean;
}

export interface MediaFacilities {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createAudioContext(options: AudioContextOptions): AudioContext;
}

/**
 * Nothing of the input chain's graph is played (what it makes is published, or heard through an element
 * on the chosen speakers), so its context renders into no device where the engine allows it (Chromium 110
 * on: Qt 6.8, WebView2): no output stream on the sound server, no client thread for it. Older engines
 * ignore the option and open the default device.
 */
export const SILENT_SINK = { sinkId: { type: "none" } } as AudioContextOptions;

export const browserMedia: MediaFacilities = {
  getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
  createAudioContext: (options) => new AudioContext(options),
};

/** A device id to ask for, or undefined for the system default. */
export function chosenDevice(deviceId: string | undefined): string | undefined {
  return deviceId && deviceId !== "default" ? deviceId : undefined;
}

/** What the engine's capture does itself: its suppressor and its echo cancellation, never its gain control. */
const engineProcessing = ({ noiseSuppression, echoCancellation }: CaptureSettings) => ({
  noiseSuppression: noiseSuppression ?? true,
  echoCancellation: echoCancellation ?? true,
  autoGainControl: false,
});

export function microphoneConstraints(settings: CaptureSettings): MediaStreamConstraints {
  const device = chosenDevice(settings.micDeviceId);
  return {
    audio: {
      ...engineProcessing(settings),
      sampleRate: SAMPLE_RATE,
      channelCount: 1,
      ...(device ? { deviceId: { exact: device } } : {}),
    },
  };
}

/** Options for the LiveKit client's own capture when ours failed; the device is only preferred. */
export function fallbackCaptureOptions(settings: CaptureSettings) {
  const device = chosenDevice(settings.micDeviceId);
  return { ...engineProcessing(settings), ...(device ? { deviceId: device } : {}) };
}

/** RNNoise is wanted: strong suppression, and suppression on at all. */
export const wantsRnnoise = ({ noiseSuppression, strongNoiseSuppression }: CaptureSettings) =>
  (noiseSuppression ?? true) && !!strongNoiseSuppression;

export interface InputChain {
  /** The capture; null while it rests (see restCapture). */
  stream: MediaStream | null;
  context: AudioContext;
  /** RNNoise between the capture and the gain; null when the engine's own suppression (or none) is used. */
  suppressor: Suppressor | null;
  /** The capture's node while the graph runs; a fresh one each time it starts. */
  source: MediaStreamAudioSourceNode | null;
  gain: GainNode;
  /** The voice gate, listening at the gain beside what is sent, while voice activation is on. */
  gate: VoiceGate | null;
  destination: MediaStreamAudioDestinationNode | null;
  /** What is published goes through the graph; false: the capture itself is, and the graph serves only listeners. */
  processed: boolean;
  /** The microphone checks that listen to the graph: it runs for them too. */
  listeners: number;
  /** The microphone is closed: nothing of it is heard, so the graph rests. */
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
 * Captures the chosen microphone and builds its graph: context → source → RNNoise (when wanted and
 * loadable) → gain. The engine's own suppression alone takes 16 dB off the suppression test's white noise,
 * RNNoise alone 7 dB, both together 27 dB: RNNoise is the strong option on top, not the default. The chain
 * starts unprocessed and held; `routeInputChain` decides. Whatever was built is released when a step fails.
 */
export async function openInputChain(settings: InputChainSettings, deps: InputChainDeps): Promise<InputChain> {
  const context = deps.media.createAudioContext({ sampleRate: SAMPLE_RATE, ...SILENT_SINK });
  // Nothing runs in it until a stage has work.
  void context.suspend().catch(() => undefined);
  let suppressor: Suppressor | null = null;
  let stream: MediaStream | null = null;
  try {
    suppressor = await wantedSuppressor(wantsRnnoise(settings), context, deps.loadSuppressor, deps.log);
    stream = await deps.media.getUserMedia(microphoneConstraints(settings));
    const gain = context.createGain();
    gain.gain.value = settings.inputVolume / 100;
    suppressor?.node.connect(gain);
    return {
      stream,
      context,
      suppressor,
      source: null,
      gain,
      gate: null,
      destination: null,
      processed: false,
      listeners: 0,
      held: true,
    };
  } catch (error) {
    closeInputChain({ stream, context, suppressor, gate: null });
    throw error;
  }
}

/**
 * The graph has work: the published sound needs a stage, or the voice gate or a check listens, and the
 * microphone is open.
 */
const graphRuns = (chain: InputChain) =>
  !chain.held && chain.stream !== null && (chain.processed || chain.gate !== null || chain.listeners > 0);

/**
 * Starts or rests the graph as its work says. Starting takes a fresh source node: an old one's buffer
 * would hold up to 100 ms of sound from before, and that much delay on everything after it. Resting
 * suspends the context: no render thread, no output stream, RNNoise idle.
 */
export function syncInputGraph(chain: InputChain): void {
  const runs = graphRuns(chain);
  if (runs === (chain.source !== null)) return;
  const { context, suppressor, gain } = chain;
  if (!runs) {
    chain.source?.disconnect();
    chain.source = null;
    void context.suspend().catch(() => undefined);
    return;
  }
  chain.source = context.createMediaStreamSource(chain.stream!);
  chain.source.connect(suppressor ? suppressor.node : gain);
  void context.resume().catch(() => undefined);
}

/** The microphone opens or closes: the graph follows. */
export function holdInputChain(chain: InputChain, held: boolean): void {
  if (chain.held === held) return;
  chain.held = held;
  syncInputGraph(chain);
}

/**
 * Whether what is published needs the graph: RNNoise, or an input volume other than 100 %. The voice gate
 * only listens: it decides whether the sender has a track, never what the track carries.
 */
export const needsProcessing = (chain: Pick<InputChain, "suppressor" | "gain">) =>
  chain.suppressor !== null || chain.gain.gain.value !== 1;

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

/**
 * Lets the voice gate listen at the gain, beside what is published and a microphone check, or takes it
 * away (null); the graph runs while it listens.
 */
export function setInputGate(chain: InputChain, gate: VoiceGate | null): void {
  if (chain.gate === gate) return;
  const previous = chain.gate;
  chain.gate = gate;
  if (previous) chain.gain.disconnect(previous.node);
  if (gate) chain.gain.connect(gate.node);
  previous?.destroy();
  syncInputGraph(chain);
}

/**
 * The track to publish: the graph's output while what is published is processed, else the capture's own
 * track; null while the capture rests.
 */
export function sentTrack(chain: InputChain): MediaStreamTrack | null {
  if (!chain.processed) return chain.stream?.getAudioTracks()[0] ?? null;
  if (!chain.destination) {
    chain.destination = chain.context.createMediaStreamDestination();
    chain.gain.connect(chain.destination);
  }
  const [track] = chain.destination.stream.getAudioTracks();
  if (!track) throw new Error("input chain has no audio track");
  return track;
}

type PartOfChain = Pick<InputChain, "context" | "gate"> & {
  stream: MediaStream | null;
  suppressor: Suppressor | null;
};

export function closeInputChain({ stream, context, suppressor, gate }: PartOfChain): void {
  suppressor?.destroy();
  gate?.destroy();
  void context.close().catch(() => undefined);
  stopStream(stream);
}

export function stopStream(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}
