// Fakes at the edges of the voice connection: the LiveKit room, capture and audio graphs.
import type { Suppressor } from "../noiseSuppressor";
import type { ParticipantSource } from "../participants";
import type { VoiceGate } from "../voiceGateNode";
import type { RoomLike } from "../voiceRoom";

type Handler = (...args: never[]) => void;

export class FakeParticipant implements ParticipantSource {
  isSpeaking = false;
  isMicrophoneEnabled = true;
  constructor(
    public identity: string,
    public name = "",
  ) {}
}

/** The published track's sender: what it sends now, null while it rests. */
export class FakeSender {
  track: unknown = undefined;
  async replaceTrack(track: unknown) {
    this.track = track;
  }
}

export class FakeMicTrack {
  muted = false;
  sender = new FakeSender();
  /** The tracks put onto the publication after the first. */
  replaced: unknown[] = [];
  async mute() {
    this.muted = true;
  }
  async unmute() {
    this.muted = false;
  }
  async replaceTrack(track: unknown) {
    this.replaced.push(track);
    this.sender.track = track;
  }
}

export class FakeLocalParticipant extends FakeParticipant {
  published: Array<{ track: MediaStreamTrack; options: Record<string, unknown> }> = [];
  sentData: Uint8Array[] = [];
  micEnabledWith: object[] = [];
  publishError: Error | null = null;
  fallbackError: Error | null = null;
  dataError: Error | null = null;
  micTrack = new FakeMicTrack();

  async publishTrack(track: MediaStreamTrack, options: object) {
    if (this.publishError) throw this.publishError;
    this.published.push({ track, options: options as Record<string, unknown> });
    this.micTrack.sender.track = track;
    return { track: this.micTrack };
  }
  async setMicrophoneEnabled(_enabled: boolean, options?: object) {
    this.micEnabledWith.push(options ?? {});
    if (this.fallbackError) throw this.fallbackError;
    return { track: this.micTrack };
  }
  async publishData(data: Uint8Array, options: { reliable: boolean }) {
    if (this.dataError) throw this.dataError;
    if (!options.reliable) throw new Error("unreliable publish");
    this.sentData.push(data);
  }
  getTrackPublication() {
    return { track: this.micTrack };
  }
}

export class FakeRoom implements RoomLike {
  handlers = new Map<string, Set<Handler>>();
  connectCalls = 0;
  disconnectCalls = 0;
  /** Each connect takes the next outcome; undefined means success. */
  connectOutcomes: Array<Error | undefined> = [];
  connectGate: Promise<void> | null = null;
  canPlaybackAudio = true;
  startAudioError: Error | null = null;
  remoteParticipants = new Map<string, FakeParticipant>();
  localParticipant = new FakeLocalParticipant("me", "Me");

  on(event: string, listener: Handler) {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(listener);
    return this;
  }
  off(event: string, listener: Handler) {
    this.handlers.get(event)?.delete(listener);
    return this;
  }
  listenerCount(): number {
    let count = 0;
    for (const set of this.handlers.values()) count += set.size;
    return count;
  }
  emit(event: string, ...args: unknown[]) {
    for (const handler of [...(this.handlers.get(event) ?? [])]) (handler as (...a: unknown[]) => void)(...args);
  }
  async connect() {
    this.connectCalls += 1;
    if (this.connectGate) await this.connectGate;
    const outcome = this.connectOutcomes.shift();
    if (outcome) throw outcome;
  }
  /** As the SDK does: a disconnected room holds no remote participants. */
  async disconnect() {
    this.disconnectCalls += 1;
    this.remoteParticipants.clear();
  }
  /** The SDK's own context, when a test gives it one; starting audio resumes it, as the SDK does. */
  audioContext?: AudioContext;
  async startAudio() {
    if (this.startAudioError) throw this.startAudioError;
    await this.audioContext?.resume();
  }
  addRemote(identity: string, name = "") {
    const participant = new FakeParticipant(identity, name);
    this.remoteParticipants.set(identity, participant);
    return participant;
  }
}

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

let capturedTracks = 0;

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

export class FakeRemoteTrack {
  kind = "audio";
  attached: HTMLMediaElement[] = [];
  readonly stream = new MediaStream();
  attach(element: HTMLMediaElement) {
    this.attached.push(element);
    element.srcObject = this.stream;
    return element;
  }
  /** As the LiveKit client does on Chromium: the element loses its stream. */
  detach(element?: HTMLMediaElement) {
    for (const e of this.attached) if (!element || e === element) e.srcObject = null;
    this.attached = element ? this.attached.filter((e) => e !== element) : [];
  }
}

/** Nicknames that name members every plain object inherits. */
export const INHERITED_NAMES = [
  "constructor",
  "__proto__",
  "toString",
  "hasOwnProperty",
  "valueOf",
  "isPrototypeOf",
  "propertyIsEnumerable",
  "toLocaleString",
  "__defineGetter__",
  "__lookupSetter__",
];
