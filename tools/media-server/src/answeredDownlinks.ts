// The room's audio on a participant's single peer connection, where the client makes every offer: a track
// goes down on an audio section the client offered to receive on, and the answer names it.
import { MediaStream, type RTCPeerConnection, type RTCRtpTransceiver } from "werift";

export interface AnsweredDownlinksEvents {
  /**
   * The client is to offer again, with `numAudios` more receive sections: tracks wait for a section, and
   * only an answer can give one to them.
   */
  needOffer: (numAudios: number) => void;
}

export class AnsweredDownlinks {
  /** Tracks waiting for a section, in the order they came: track sid → stream id "PA_…|TR_…". */
  private readonly waiting = new Map<string, string>();
  private readonly sending = new Map<string, RTCRtpTransceiver>();
  /**
   * Sections that have carried a track. One is not given to another track: the client's receiver would
   * start no new track for it.
   */
  private readonly used = new Set<RTCRtpTransceiver>();
  /** An offer was asked for and has not come yet. */
  private offerAsked = false;
  /** The first offer was answered; until then it is the one to wait for. */
  private started = false;

  constructor(
    private readonly pc: RTCPeerConnection,
    private readonly events: AnsweredDownlinksEvents,
  ) {}

  addTrack(trackSid: string, streamId: string): void {
    if (this.waiting.has(trackSid) || this.sending.has(trackSid)) return;
    this.waiting.set(trackSid, streamId);
    this.askForOffer();
  }

  /** Stops sending a track that is gone; its section goes inactive in the next answer. */
  removeTrack(trackSid: string): void {
    this.waiting.delete(trackSid);
    const transceiver = this.sending.get(trackSid);
    if (!transceiver) return;
    this.sending.delete(trackSid);
    transceiver.setDirection("inactive");
  }

  forward(trackSid: string, packet: Buffer): void {
    const transceiver = this.sending.get(trackSid);
    if (transceiver) void transceiver.sender.sendRtp(packet).catch(() => {});
  }

  /**
   * Gives waiting tracks the unused receive sections of the offer just set, before its answer is made.
   * Answers the mid → track sid map of every section that carries a track.
   */
  assign(): Record<string, string> {
    this.offerAsked = false;
    const free = this.freeSections();
    for (const [trackSid, streamId] of this.waiting) {
      const transceiver = free.shift();
      if (!transceiver) break;
      transceiver.sender.setStreams([new MediaStream({ id: streamId })]);
      transceiver.setDirection("sendonly");
      this.used.add(transceiver);
      this.sending.set(trackSid, transceiver);
      this.waiting.delete(trackSid);
    }
    const midToTrackId: Record<string, string> = {};
    for (const [trackSid, transceiver] of this.sending) {
      if (transceiver.mid) midToTrackId[transceiver.mid] = trackSid;
    }
    return midToTrackId;
  }

  /** After an answer: tracks the offer had no section for ask for another. */
  answered(): void {
    this.started = true;
    if (this.waiting.size > 0) this.askForOffer();
  }

  /** Audio sections the client offers to receive on that have never carried a track. */
  private freeSections(): RTCRtpTransceiver[] {
    return this.pc
      .getTransceivers()
      .filter((t) => t.kind === "audio" && t.offerDirection === "sendonly" && !this.used.has(t));
  }

  /** Asks after the current task, so tracks that come together are asked for together. */
  private askForOffer(): void {
    if (this.offerAsked || !this.started) return;
    this.offerAsked = true;
    queueMicrotask(() => {
      if (this.waiting.size === 0) {
        this.offerAsked = false;
        return;
      }
      this.events.needOffer(Math.max(0, this.waiting.size - this.freeSections().length));
    });
  }
}
