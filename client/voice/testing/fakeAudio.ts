// Fakes of capture and the audio graph at the edge of the voice connection: the page's media, audio
// contexts and their nodes, RNNoise and the voice gate.
import type { Suppressor } from "../noiseSuppressor";
import type { VoiceGate } from "../voiceGateNode";

export class FakeNode {
  connections: unknown[] = [];
  connect<T>(target: T): T {
    this.connections.push(target);
    return target;
  }
  disconnect(target?: unknown) {
    this.connections = target === undefined ? [] : this.connections.filter((connection) => connection !== target);
  }
}

export class FakeGain extends FakeNode {
  gain = {
    value: 1,
    setValueAtTime(value: number) {
      this.value = value;
    },
    exponentialRampToValueAtTime(value: number) {
      this.value = value;
    },
  };
  constructor(readonly context?: unknown) {
    super();
  }
}

/** An analyser that hears a steady sine of `amplitude`. */
export class FakeAnalyser extends FakeNode {
  fftSize = 2048;
  amplitude = 0;
  getFloatTimeDomainData(samples: Float32Array) {
    for (let i = 0; i < samples.length; i += 1) samples[i] = this.amplitude * Math.sin((2 * Math.PI * i) / 48);
  }
}

/** An oscillator that records its schedule; `onended` runs when the test calls it. */
export class FakeOscillator extends FakeNode {
  type = "";
  frequency = { value: 0 };
  startedAt: number | null = null;
  stoppedAt: number | null = null;
  onended: (() => void) | null = null;
  start(at = 0) {
    this.startedAt = at;
  }
  stop(at = 0) {
    this.stoppedAt = at;
  }
}

export class FakeAudioContext {
  static open = new Set<FakeAudioContext>();
  state: "running" | "suspended" | "closed" = "running";
  currentTime = 0;
  destination = new FakeNode();
  gains: FakeGain[] = [];
  sources: Array<FakeNode & { stream?: MediaStream }> = [];
  constructor(public options: AudioContextOptions) {
    FakeAudioContext.open.add(this);
  }
  createMediaStreamSource(stream?: MediaStream) {
    const source = Object.assign(new FakeNode(), { stream });
    this.sources.push(source);
    return source;
  }
  createMediaElementSource() {
    return new FakeNode();
  }
  createGain() {
    const gain = new FakeGain(this);
    this.gains.push(gain);
    return gain;
  }
  analysers: FakeAnalyser[] = [];
  createAnalyser() {
    const analyser = new FakeAnalyser();
    this.analysers.push(analyser);
    return analyser;
  }
  streamDestinations: Array<FakeNode & { stream: unknown }> = [];
  createMediaStreamDestination() {
    const track = { kind: "audio", id: "chain-track" };
    const tracks = { getAudioTracks: () => [track] };
    // Where the DOM has a MediaStream class, media elements take only its instances as a source.
    const stream = typeof MediaStream === "function" ? Object.assign(new MediaStream(), tracks) : tracks;
    const destination = Object.assign(new FakeNode(), { stream });
    this.streamDestinations.push(destination);
    return destination;
  }
  oscillators: FakeOscillator[] = [];
  createOscillator() {
    const oscillator = new FakeOscillator();
    this.oscillators.push(oscillator);
    return oscillator;
  }
  async resume() {
    this.state = "running";
  }
  async suspend() {
    this.state = "suspended";
  }
  async close() {
    this.state = "closed";
    FakeAudioContext.open.delete(this);
  }
}

/** RNNoise's stand-in: a node to route through and a count of releases. */
export class FakeSuppressor {
  node = new FakeNode();
  destroyed = 0;
  destroy() {
    this.destroyed += 1;
  }
}

/** A suppressor loader that builds fakes, or fails with `error`; `made` holds what it built. */
export function fakeSuppressorLoader(error?: Error) {
  const made: FakeSuppressor[] = [];
  const load = async () => {
    if (error) throw error;
    const suppressor = new FakeSuppressor();
    made.push(suppressor);
    return suppressor as unknown as Suppressor;
  };
  return Object.assign(load, { made });
}

/** The voice gate's stand-in: a node in the chain, its threshold, and `hear(open)` in place of the worklet. */
export class FakeVoiceGate {
  node = new FakeNode();
  thresholds: number[] = [];
  destroyed = 0;
  constructor(private readonly onChange: (open: boolean) => void) {}
  setThreshold(threshold: number) {
    this.thresholds.push(threshold);
  }
  hear(open: boolean) {
    this.onChange(open);
  }
  destroy() {
    this.destroyed += 1;
  }
}

/** A voice gate loader that builds fakes, or fails with `error`; `made` holds what it built. */
export function fakeVoiceGateLoader(error?: Error) {
  const made: FakeVoiceGate[] = [];
  const load = async (_context: unknown, threshold: number, onChange: (open: boolean) => void) => {
    if (error) throw error;
    const gate = new FakeVoiceGate(onChange);
    gate.setThreshold(threshold);
    made.push(gate);
    return gate as unknown as VoiceGate;
  };
  return Object.assign(load, { made });
}

let capturedTracks = 0;

export class FakeStream {
  stopped = 0;
  tracks = [{ kind: "audio", id: `capture-${++capturedTracks}`, enabled: true, stop: () => (this.stopped += 1) }];
  getTracks() {
    return this.tracks;
  }
  getAudioTracks() {
    return this.tracks;
  }
}

export function fakeMedia(options: { captureError?: Error } = {}) {
  const streams: FakeStream[] = [];
  const constraints: MediaStreamConstraints[] = [];
  return {
    streams,
    constraints,
    getUserMedia: async (c: MediaStreamConstraints) => {
      constraints.push(c);
      if (options.captureError) throw options.captureError;
      const stream = new FakeStream();
      streams.push(stream);
      return stream as unknown as MediaStream;
    },
    createAudioContext: (o: AudioContextOptions) => new FakeAudioContext(o) as unknown as AudioContext,
  };
}
