// The peer connection a participant's client offers: its microphone and its data packets come in here. On
// the single-connection path the room's audio and data go down on it too.
import {
  RTCPeerConnection,
  RTP_EXTENSION_URI,
  type MediaStreamTrack,
  type RTCDataChannel,
  type RTCIceCandidateInit,
  type RtpPacket,
} from "werift";
import { AnsweredDownlinks, type AnsweredDownlinksEvents } from "./answeredDownlinks.ts";
import type { DataKind } from "./subscriber.ts";
import {
  acceptInactiveSections,
  filterSdpCandidates,
  isOwnCandidate,
  peerConfig,
  RemotePeer,
  withDtx,
} from "./webrtc.ts";

export interface PublisherEvents {
  candidate: (init: RTCIceCandidateInit) => void;
  connected: () => void;
  /** A received audio track, named by the client's track id (the `cid` of its AddTrackRequest). */
  track: (cid: string, track: MediaStreamTrack) => void;
  data: (kind: DataKind, bytes: Uint8Array) => void;
}

export interface AudioLevel {
  /** RFC 6464 level, -dBov 0..127. */
  dbov: number;
}

/** The RFC 6464 level of a packet, when the publisher sent one. */
export function audioLevelOf(extensions: Record<string, unknown> | undefined): AudioLevel | undefined {
  const value = extensions?.[RTP_EXTENSION_URI.audioLevelIndication] as { level?: number } | undefined;
  return typeof value?.level === "number" ? { dbov: value.level } : undefined;
}

/** The packet with its header extensions removed, ready to be sent on by any subscriber. */
export function stripExtensions(packet: RtpPacket): Buffer {
  packet.header.extensions = [];
  packet.header.extension = false;
  return packet.serialize();
}

export interface Answer {
  sdp: string;
  /** The sections that carry the room's tracks, on the single-connection path. */
  midToTrackId: Record<string, string>;
}

export class Publisher {
  readonly pc: RTCPeerConnection;
  /** The room's audio to the client, when this is its only connection. */
  readonly downlinks: AnsweredDownlinks | undefined;
  private readonly seenTransceivers = new Set<string>();
  private readonly channels: Partial<Record<DataKind, RTCDataChannel>> = {};
  private readonly remote: RemotePeer;
  private closed = false;

  /** With `downlinks` the connection is the participant's only one, and carries the room to the client. */
  constructor(
    private readonly iceAddress: string,
    private readonly events: PublisherEvents,
    downlinks?: AnsweredDownlinksEvents,
  ) {
    this.pc = new RTCPeerConnection(peerConfig(iceAddress, downlinks ? "single" : "publisher"));
    this.downlinks = downlinks ? new AnsweredDownlinks(this.pc, downlinks) : undefined;
    this.remote = new RemotePeer(this.pc, iceAddress);
    this.pc.onIceCandidate.subscribe((candidate) => {
      if (candidate && isOwnCandidate(iceAddress, candidate.candidate)) this.events.candidate(candidate.toJSON());
    });
    this.pc.connectionStateChange.subscribe((state) => {
      if (state === "connected") this.events.connected();
    });
    this.pc.onDataChannel.subscribe((channel) => this.watchChannel(channel));
    // werift reports the track again on every renegotiation.
    this.pc.ontrack = ({ track, transceiver }) => {
      if (this.seenTransceivers.has(transceiver.id) || track.kind !== "audio") return;
      const cid = transceiver.receiver.remoteTrackId;
      if (!cid) return;
      this.seenTransceivers.add(transceiver.id);
      this.events.track(cid, track);
    };
  }

  /**
   * Answers an offer. Only Opus is accepted; `dtxFor` says per track id whether
   * the client asked for discontinuous transmission.
   */
  async answer(sdp: string, dtxFor: (cid: string) => boolean): Promise<Answer> {
    await this.remote.setDescription("offer", sdp);
    for (const transceiver of this.pc.getTransceivers()) {
      const cid = transceiver.receiver.remoteTrackId;
      if (transceiver.kind !== "audio" || !cid) continue;
      for (const codec of transceiver.codecs) {
        if (codec.name.toLowerCase() === "opus") codec.parameters = withDtx(codec.parameters, dtxFor(cid));
      }
    }
    const midToTrackId = this.downlinks?.assign() ?? {};
    const answer = await this.pc.createAnswer();
    await this.pc.setLocalDescription(answer);
    // werift hands the section of a transceiver answered inactive to the next new one of the offers, though
    // the client keeps it under its own mid: none is free for that.
    for (const transceiver of this.pc.getTransceivers()) transceiver.usedForSender = true;
    await this.remote.addWaitingCandidates();
    const own = filterSdpCandidates(this.pc.localDescription!.sdp, (c) => isOwnCandidate(this.iceAddress, c));
    return { sdp: acceptInactiveSections(own, sdp), midToTrackId };
  }

  /** Sends on the client's own data channel of the kind (the single-connection path). */
  sendData(kind: DataKind, bytes: Uint8Array): void {
    const channel = this.channels[kind];
    if (channel?.readyState === "open") channel.send(Buffer.from(bytes));
  }

  async addCandidate(init: RTCIceCandidateInit): Promise<void> {
    if (!this.closed) await this.remote.addCandidate(init);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    void this.pc.close();
  }

  private watchChannel(channel: RTCDataChannel): void {
    const kind: DataKind | undefined =
      channel.label === "_reliable" ? "reliable" : channel.label === "_lossy" ? "lossy" : undefined;
    if (!kind) return;
    this.channels[kind] = channel;
    channel.onMessage.subscribe((message) => {
      if (typeof message !== "string") this.events.data(kind, new Uint8Array(message));
    });
  }
}
