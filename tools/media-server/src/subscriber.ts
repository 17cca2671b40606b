// The server-to-client ("subscriber") peer connection of one participant:
// the room's audio goes down here, and so do data packets.
import {
  MediaStream,
  RTCPeerConnection,
  type RTCDataChannel,
  type RTCIceCandidateInit,
  type RTCRtpTransceiver,
} from "werift";
import { filterSdpCandidates, isOwnCandidate, peerConfig, RemotePeer } from "./webrtc.ts";

/** Time to wait for an answer before offering again (the SDK drops offers it gets too early). */
export const OFFER_RETRY_MS = 2000;
const MAX_OFFER_RETRIES = 3;

export type DataKind = "reliable" | "lossy";

export interface SubscriberEvents {
  /** An offer to send to the client, with the mid → track sid map of its audio sections. */
  offer: (sdp: string, id: number, midToTrackId: Record<string, string>) => void;
  candidate: (init: RTCIceCandidateInit) => void;
  connected: () => void;
  log: (line: string) => void;
}

interface Downlink {
  transceiver: RTCRtpTransceiver;
}

export class Subscriber {
  readonly pc: RTCPeerConnection;
  private readonly channels: Record<DataKind, RTCDataChannel>;
  private readonly downlinks = new Map<string, Downlink>();
  /**
   * Tracks that wait for the first answer. The data section must be the first one negotiated: it becomes
   * the BUNDLE tag, and a browser refuses every later offer once the tag's section is rejected, which is
   * what happens to an audio section when its track goes.
   */
  private readonly waiting = new Map<string, string>();
  private dataNegotiated = false;
  private offerId = 0;
  private awaitingAnswer = false;
  private negotiateAgain = false;
  private started = false;
  private retryTimer: NodeJS.Timeout | undefined;
  private retries = 0;
  private lastOffer: { sdp: string; midToTrackId: Record<string, string> } | undefined;
  private readonly remote: RemotePeer;
  private closed = false;

  constructor(
    private readonly iceAddress: string,
    private readonly events: SubscriberEvents,
  ) {
    this.pc = new RTCPeerConnection(peerConfig(iceAddress, "subscriber"));
    this.remote = new RemotePeer(this.pc, iceAddress);
    // Both channels exist before the first offer so it carries the SCTP section.
    this.channels = {
      reliable: this.pc.createDataChannel("_reliable", { ordered: true }),
      lossy: this.pc.createDataChannel("_lossy", { ordered: false, maxRetransmits: 0 }),
    };
    this.pc.onIceCandidate.subscribe((candidate) => {
      if (candidate && isOwnCandidate(iceAddress, candidate.candidate)) this.events.candidate(candidate.toJSON());
    });
    this.pc.connectionStateChange.subscribe((state) => {
      if (state === "connected") this.events.connected();
    });
  }

  /** Adds a send-only audio section for a remote track; `streamId` is "PA_…|TR_…". */
  addTrack(trackSid: string, streamId: string): void {
    if (this.closed || this.downlinks.has(trackSid)) return;
    if (!this.dataNegotiated) {
      this.waiting.set(trackSid, streamId);
      return;
    }
    const transceiver = this.pc.addTransceiver("audio", {
      direction: "sendonly",
      streams: [new MediaStream({ id: streamId })],
    });
    this.downlinks.set(trackSid, { transceiver });
    this.negotiate();
  }

  /** Stops sending a track that is gone; its section goes inactive. */
  removeTrack(trackSid: string): void {
    this.waiting.delete(trackSid);
    const downlink = this.downlinks.get(trackSid);
    if (!downlink || this.closed) return;
    this.downlinks.delete(trackSid);
    this.pc.removeTrack(downlink.transceiver.sender);
    this.negotiate();
  }

  /** Forwards one serialized RTP packet; werift rewrites SSRC, payload type, sequence and timestamp. */
  forward(trackSid: string, packet: Buffer): void {
    const downlink = this.downlinks.get(trackSid);
    if (downlink) void downlink.transceiver.sender.sendRtp(packet).catch(() => {});
  }

  sendData(kind: DataKind, bytes: Uint8Array): void {
    const channel = this.channels[kind];
    if (channel.readyState === "open") channel.send(Buffer.from(bytes));
  }

  /** Allows the first offer; until then the client may not have its peer connections yet. */
  start(): void {
    if (this.started) return;
    this.started = true;
    this.negotiate();
  }

  async handleAnswer(sdp: string, id: number): Promise<void> {
    if (this.closed || !this.awaitingAnswer || id !== this.offerId) {
      this.events.log(`subscriber answer ${id} ignored (expecting ${this.awaitingAnswer ? this.offerId : "none"})`);
      return;
    }
    this.clearRetry();
    this.awaitingAnswer = false;
    await this.remote.setDescription("answer", sdp);
    await this.remote.addWaitingCandidates();
    if (!this.dataNegotiated) {
      this.dataNegotiated = true;
      const waiting = [...this.waiting];
      this.waiting.clear();
      for (const [trackSid, streamId] of waiting) this.addTrack(trackSid, streamId);
    }
    if (this.negotiateAgain) {
      this.negotiateAgain = false;
      this.negotiate();
    }
  }

  async addCandidate(init: RTCIceCandidateInit): Promise<void> {
    if (!this.closed) await this.remote.addCandidate(init);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.clearRetry();
    void this.pc.close();
  }

  /** One offer in flight; changes meanwhile are collected into the next one. */
  private negotiate(): void {
    if (!this.started || this.closed) return;
    if (this.awaitingAnswer) {
      this.negotiateAgain = true;
      return;
    }
    this.awaitingAnswer = true;
    void this.createOffer().catch((error: unknown) => {
      this.awaitingAnswer = false;
      this.events.log(`subscriber offer failed: ${String(error)}`);
    });
  }

  private async createOffer(): Promise<void> {
    const offer = await this.pc.createOffer();
    await this.pc.setLocalDescription(offer);
    if (this.closed) return;
    const midToTrackId: Record<string, string> = {};
    for (const [trackSid, { transceiver }] of this.downlinks) {
      if (transceiver.mid) midToTrackId[transceiver.mid] = trackSid;
    }
    this.offerId += 1;
    this.retries = 0;
    this.lastOffer = {
      sdp: filterSdpCandidates(this.pc.localDescription!.sdp, (c) => isOwnCandidate(this.iceAddress, c)),
      midToTrackId,
    };
    this.sendLastOffer();
  }

  private sendLastOffer(): void {
    if (!this.lastOffer || this.closed) return;
    this.events.offer(this.lastOffer.sdp, this.offerId, this.lastOffer.midToTrackId);
    this.clearRetry();
    if (this.retries >= MAX_OFFER_RETRIES) return;
    this.retryTimer = setTimeout(() => {
      this.retries += 1;
      this.events.log(`subscriber offer ${this.offerId} unanswered, sending again`);
      this.sendLastOffer();
    }, OFFER_RETRY_MS);
  }

  private clearRetry(): void {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
  }
}
