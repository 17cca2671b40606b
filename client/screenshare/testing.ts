// Fakes at the edges of screen sharing: the realtime socket, capture streams and peer connections.
import type { SignalSocket } from "./screenShare";

interface SentSignal {
  targetUserId: string | number;
  candidate: RTCIceCandidateInit;
  [field: string]: unknown;
}

/** Plays the club server: records emits, delivers events to the handlers the module registered. */
export class FakeSocket implements SignalSocket {
  connected = true;
  emitted: Array<[string, unknown]> = [];
  private handlers = new Map<string, Set<(payload: never) => void>>();

  emit(event: string, payload: unknown) {
    this.emitted.push([event, payload]);
    return this;
  }
  on(event: string, handler: (payload: never) => void) {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(handler);
    return this;
  }
  off(event: string, handler: (payload: never) => void) {
    this.handlers.get(event)?.delete(handler);
    return this;
  }
  connect() {
    this.connected = true;
    return this;
  }
  disconnect() {
    if (this.connected) {
      this.connected = false;
      this.fire("disconnect", "io client disconnect");
    }
    return this;
  }
  fire(event: string, payload?: unknown) {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload as never);
  }
  listenerCount() {
    return [...this.handlers.values()].reduce((sum, set) => sum + set.size, 0);
  }
  /** The payloads of the `event`s sent, read as the signalling payloads that address a peer. */
  sent(event: string): SentSignal[] {
    return this.emitted.filter(([name]) => name === event).map(([, payload]) => payload as SentSignal);
  }
}

export class FakeTrack extends EventTarget {
  readyState: "live" | "ended" = "live";
  stopped = false;
  constructor(public kind = "video") {
    super();
  }
  stop() {
    this.stopped = true;
    this.readyState = "ended";
  }
  /** The system's own "stop sharing" control: the track ends without stop() being called. */
  endFromOutside() {
    this.readyState = "ended";
    this.dispatchEvent(new Event("ended"));
  }
}

export class FakeStream {
  constructor(public tracks: FakeTrack[] = [new FakeTrack()]) {}
  getTracks() {
    return this.tracks;
  }
  getVideoTracks() {
    return this.tracks.filter((track) => track.kind === "video");
  }
}

let nextSdp = 1;

/** Records what the module does to a connection; the test fires its events. */
export class FakePeerConnection {
  closed = false;
  added: Array<{ track: unknown; stream: unknown }> = [];
  candidates: unknown[] = [];
  localDescription: RTCSessionDescriptionInit | null = null;
  remoteDescription: RTCSessionDescriptionInit | null = null;
  connectionState = "new";
  iceConnectionState = "new";
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null;
  ontrack: ((event: { streams: unknown[] }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  oniceconnectionstatechange: (() => void) | null = null;
  /** Makes the next setRemoteDescription fail. */
  failRemote: Error | null = null;

  constructor(public configuration: RTCConfiguration) {}

  addTrack(track: unknown, stream: unknown) {
    this.added.push({ track, stream });
  }
  async createOffer() {
    return { type: "offer" as const, sdp: `offer-${nextSdp++}` };
  }
  async createAnswer() {
    return { type: "answer" as const, sdp: `answer-${nextSdp++}` };
  }
  async setLocalDescription(description: RTCSessionDescriptionInit) {
    this.localDescription = description;
  }
  async setRemoteDescription(description: RTCSessionDescriptionInit) {
    if (this.failRemote) throw this.failRemote;
    this.remoteDescription = description;
  }
  async addIceCandidate(candidate: unknown) {
    this.candidates.push(candidate);
  }
  close() {
    this.closed = true;
  }
  localCandidate(candidate: string) {
    this.onicecandidate?.({
      candidate: { candidate, sdpMid: "0", sdpMLineIndex: 0, usernameFragment: "uf" },
    });
  }
  setConnectionState(state: string) {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
  setIceState(state: string) {
    this.iceConnectionState = state;
    this.oniceconnectionstatechange?.();
  }
}
