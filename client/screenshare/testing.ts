// Fakes at the edges of screen sharing: the realtime socket, capture streams and peer connections.
import type { Timers } from "../foundation/timers";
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
  ontrack: ((event: { track: { kind: string }; streams: unknown[] }) => void) | null = null;
  ondatachannel: (() => void) | null = null;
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
  /** The peer's track arrives, in `stream`. */
  receiveTrack(stream: unknown, kind = "video") {
    this.ontrack?.({ track: { kind }, streams: [stream] });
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

/** Timers that run only when the test moves the clock. */
export class ManualTimers implements Timers {
  private time = 0;
  private nextHandle = 1;
  private readonly due = new Map<number, { at: number; fn: () => void }>();
  setTimeout(fn: () => void, ms: number) {
    const handle = this.nextHandle++;
    this.due.set(handle, { at: this.time + ms, fn });
    return handle;
  }
  clearTimeout(handle: unknown) {
    this.due.delete(handle as number);
  }
  setInterval(): never {
    throw new Error("no intervals here");
  }
  clearInterval() {}
  now() {
    return this.time;
  }
  advance(ms: number) {
    this.time += ms;
    for (const [handle, { at, fn }] of [...this.due].sort(([, a], [, b]) => a.at - b.at)) {
      if (at > this.time || !this.due.has(handle)) continue;
      this.due.delete(handle);
      fn();
    }
  }
  get pending() {
    return this.due.size;
  }
}

/** A session description as a browser writes it for one video track, with `extra` sections after it. */
export function sessionDescription(type: "offer" | "answer", extra: string[] = []): RTCSessionDescriptionInit {
  const lines = [
    "v=0",
    "o=- 3363933917590112059 2 IN IP4 127.0.0.1",
    "s=-",
    "t=0 0",
    "a=group:BUNDLE 0",
    "a=extmap-allow-mixed",
    "a=msid-semantic: WMS f2f2f4d4",
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97",
    "c=IN IP4 0.0.0.0",
    "a=rtcp:9 IN IP4 0.0.0.0",
    "a=ice-ufrag:BXcB",
    "a=ice-pwd:8LWRmPHq+U8oJhIomjZxFztl",
    "a=fingerprint:sha-256 3D:9A:AD:54:91:FC:5E:33:AD:F4:AC:0F:AE:CA:90:56:BD:FE:1D:0C:24:41:4C:CB:7B:48:1D:13:63:07:B0:08",
    type === "offer" ? "a=setup:actpass" : "a=setup:active",
    "a=mid:0",
    type === "offer" ? "a=sendrecv" : "a=recvonly",
    "a=rtcp-mux",
    "a=rtpmap:96 VP8/90000",
    "a=rtpmap:97 rtx/90000",
    "a=fmtp:97 apt=96",
    ...extra,
  ];
  return { type, sdp: lines.join("\r\n") + "\r\n" };
}

/** Sections a share has no use for. */
export const AUDIO_SECTION = ["m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:1", "a=rtpmap:111 opus/48000/2"];
export const DATA_SECTION = ["m=application 9 UDP/DTLS/SCTP webrtc-datachannel", "a=mid:1", "a=sctp-port:5000"];
