// Fakes of the LiveKit room at the edge of the voice connection: participants, their tracks and the room's
// events.
import type { ParticipantSource } from "../participants";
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
