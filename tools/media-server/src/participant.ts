// One participant's session: its signalling, its peer connections (two, or one on the single-connection
// path) and its tracks.
import {
  AddTrackRequest,
  ClientConfigSetting,
  ClientConfiguration,
  DisconnectReason,
  JoinResponse,
  type JoinRequest,
  LeaveRequest,
  LeaveRequest_Action,
  MediaSectionsRequirement,
  MuteTrackRequest,
  ParticipantInfo,
  ParticipantInfo_State,
  ParticipantPermission,
  Pong,
  RequestResponse,
  RequestResponse_Reason,
  Room as RoomInfo,
  ServerInfo,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  TrackInfo,
  TrackPublishedResponse,
  TrackType,
  TrickleRequest,
} from "@livekit/protocol";
import type { MediaStreamTrack, RTCIceCandidateInit } from "werift";
import { newSid } from "./ids.ts";
import { Publisher, audioLevelOf, stripExtensions } from "./publisher.ts";
import type { Room } from "./room.ts";
import { Subscriber, type DataKind } from "./subscriber.ts";
import type { AccessClaims } from "./token.ts";

export const SERVER_VERSION = "1.9.0";
export const PROTOCOL_VERSION = 16;
export const PING_INTERVAL_SECONDS = 5;
export const PING_TIMEOUT_SECONDS = 15;
/** Fallback for the first subscriber offer when the client sends nothing after the join. */
export const FIRST_OFFER_FALLBACK_MS = 300;
/** Time a removed participant gets to read its leave message before the socket closes. */
export const LEAVE_GRACE_MS = 200;
/** The client publishes one microphone; a few more leave room for a republish, none without bound. */
export const MAX_TRACKS_PER_PARTICIPANT = 4;

/** The signalling WebSocket as the session needs it. */
export interface SignalSocket {
  send(bytes: Uint8Array): void;
  close(): void;
}

/** Where the room's audio and data go down to a participant. */
export interface Downlinks {
  addTrack(trackSid: string, streamId: string): void;
  removeTrack(trackSid: string): void;
  forward(trackSid: string, packet: Buffer): void;
  sendData(kind: DataKind, bytes: Uint8Array): void;
}

export interface PublishedTrack {
  cid: string;
  info: TrackInfo;
  /** Media has arrived and subscribers can be given the track. */
  live: boolean;
}

export class Participant {
  readonly sid = newSid("PA");
  readonly identity: string;
  readonly name: string;
  readonly permission: ParticipantPermission;
  readonly publisher: Publisher;
  /** The server's offering connection of the two-connection path. */
  readonly subscriber: Subscriber | undefined;
  readonly downlinks: Downlinks;
  private readonly joinedAtMs = Date.now();
  private readonly tracks = new Map<string, PublishedTrack>();
  private state = ParticipantInfo_State.JOINED;
  private version = 1;
  private requestsSeen = 0;
  private firstOfferTimer: NodeJS.Timeout | undefined;
  private ended = false;
  private inbox: Promise<void> = Promise.resolve();

  constructor(
    claims: AccessClaims,
    private readonly room: Room,
    private readonly socket: SignalSocket,
    iceAddress: string,
    private readonly log: (line: string) => void,
    /** The join request of the single-connection path; without it the participant has two connections. */
    private readonly singleJoin?: JoinRequest,
  ) {
    this.identity = claims.identity;
    this.name = claims.name;
    this.permission = new ParticipantPermission({
      canPublish: claims.video.canPublish,
      canSubscribe: claims.video.canSubscribe,
      canPublishData: claims.video.canPublishData,
    });
    this.publisher = new Publisher(
      iceAddress,
      {
        candidate: (init) => this.sendCandidate(init, SignalTarget.PUBLISHER),
        connected: () => this.becomeActive(),
        track: (cid, track) => this.receiveTrack(cid, track),
        data: (kind, bytes) => {
          if (this.permission.canPublishData) this.room.relayData(this, kind, bytes);
        },
      },
      singleJoin
        ? {
            needOffer: (numAudios) =>
              this.send(response("mediaSectionsRequirement", new MediaSectionsRequirement({ numAudios }))),
          }
        : undefined,
    );
    if (this.publisher.downlinks) {
      const downlinks = this.publisher.downlinks;
      this.subscriber = undefined;
      this.downlinks = {
        addTrack: (trackSid, streamId) => downlinks.addTrack(trackSid, streamId),
        removeTrack: (trackSid) => downlinks.removeTrack(trackSid),
        forward: (trackSid, packet) => downlinks.forward(trackSid, packet),
        sendData: (kind, bytes) => this.publisher.sendData(kind, bytes),
      };
    } else {
      this.subscriber = new Subscriber(iceAddress, {
        offer: (sdp, id, midToTrackId) =>
          this.send(response("offer", new SessionDescription({ type: "offer", sdp, id, midToTrackId }))),
        candidate: (init) => this.sendCandidate(init, SignalTarget.SUBSCRIBER),
        connected: () => this.becomeActive(),
        log: (line) => this.log(`[${this.identity}] ${line}`),
      });
      this.downlinks = this.subscriber;
    }
  }

  /**
   * Sends the join response, enters the room and prepares the connection that carries the room: the
   * subscriber connection, or on the single-connection path the answer to the offer that came with the join.
   */
  join(): void {
    // An older session of the same identity is about to give way to this one.
    const others = this.room.othersThan(this).filter((p) => p.identity !== this.identity);
    this.send(
      response(
        "join",
        new JoinResponse({
          room: new RoomInfo({
            sid: this.room.sid,
            name: this.room.name,
            creationTime: this.room.creationTime,
            numParticipants: others.length + 1,
          }),
          participant: this.info(),
          otherParticipants: others.map((p) => p.info()),
          serverVersion: SERVER_VERSION,
          serverInfo: new ServerInfo({ version: SERVER_VERSION, protocol: PROTOCOL_VERSION }),
          subscriberPrimary: !this.singleJoin,
          fastPublish: true,
          pingInterval: PING_INTERVAL_SECONDS,
          pingTimeout: PING_TIMEOUT_SECONDS,
          clientConfiguration: new ClientConfiguration({ resumeConnection: ClientConfigSetting.DISABLED }),
        }),
      ),
    );
    this.room.admit(this);
    if (this.permission.canSubscribe) {
      for (const other of others) for (const track of other.liveTracks()) this.subscribeTo(other, track.info.sid);
    }
    const { subscriber } = this;
    // The SDK drops an offer that comes before its peer connections exist.
    if (subscriber) this.firstOfferTimer = setTimeout(() => subscriber.start(), FIRST_OFFER_FALLBACK_MS);
    const offer = this.singleJoin?.publisherOffer;
    if (offer) this.enqueue(() => this.answerOffer(offer));
  }

  info(): ParticipantInfo {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: this.state,
      tracks: [...this.tracks.values()].map((t) => t.info),
      joinedAt: BigInt(Math.floor(this.joinedAtMs / 1000)),
      joinedAtMs: BigInt(this.joinedAtMs),
      version: this.version,
      permission: this.permission,
      isPublisher: this.tracks.size > 0,
    });
  }

  liveTracks(): PublishedTrack[] {
    return [...this.tracks.values()].filter((t) => t.live);
  }

  findTrack(trackSid: string): PublishedTrack | undefined {
    return this.tracks.get(trackSid);
  }

  send(message: SignalResponse): void {
    if (!this.ended) this.socket.send(message.toBinary());
  }

  subscribeTo(publisher: Participant, trackSid: string): void {
    if (this.permission.canSubscribe) this.downlinks.addTrack(trackSid, `${publisher.sid}|${trackSid}`);
  }

  /** Takes one signal request; requests are handled one after another, in order. */
  receive(bytes: Uint8Array): Promise<void> {
    return this.enqueue(() => this.handle(bytes));
  }

  private enqueue(work: () => Promise<void>): Promise<void> {
    this.inbox = this.inbox
      .then(work)
      .catch((error: unknown) => this.log(`[${this.identity}] signal request failed: ${String(error)}`));
    return this.inbox;
  }

  private async handle(bytes: Uint8Array): Promise<void> {
    if (this.ended) return;
    let request: SignalRequest;
    try {
      request = SignalRequest.fromBinary(bytes);
    } catch {
      this.log(`[${this.identity}] undecodable signal request dropped`);
      return;
    }
    this.requestsSeen += 1;
    if (this.requestsSeen === 1) this.subscriber?.start();
    const message = request.message;
    switch (message.case) {
      case "offer":
        await this.answerOffer(message.value);
        break;
      case "answer":
        await this.subscriber?.handleAnswer(message.value.sdp, message.value.id);
        break;
      case "trickle":
        await this.addCandidate(message.value);
        break;
      case "addTrack":
        this.addTrack(message.value);
        break;
      case "mute":
        this.setMuted(message.value.sid, message.value.muted);
        break;
      case "leave":
        this.end();
        break;
      case "ping":
        this.send(response("pong", BigInt(Date.now())));
        break;
      case "pingReq":
        this.send(
          response("pongResp", new Pong({ lastPingTimestamp: message.value.timestamp, timestamp: BigInt(Date.now()) })),
        );
        break;
      default:
        break;
    }
  }

  /** Mutes or unmutes a track on the server's initiative: the publisher hears first. */
  muteFromServer(trackSid: string, muted: boolean): TrackInfo | undefined {
    const track = this.tracks.get(trackSid);
    if (!track) return undefined;
    this.send(response("mute", new MuteTrackRequest({ sid: trackSid, muted })));
    this.setMuted(trackSid, muted);
    return track.info;
  }

  /** Removes the participant from the room on the server's initiative. */
  remove(): void {
    this.end(DisconnectReason.PARTICIPANT_REMOVED);
  }

  /** The same identity joined again. */
  replaced(): void {
    this.end(DisconnectReason.DUPLICATE_IDENTITY);
  }

  /**
   * Ends the session. With a reason the client is told with a leave message and
   * gets a moment to read it; without one (it left, or its socket closed) all
   * closes at once.
   */
  end(reason?: DisconnectReason): void {
    if (this.ended) return;
    if (reason !== undefined) {
      this.send(
        response("leave", new LeaveRequest({ reason, action: LeaveRequest_Action.DISCONNECT, canReconnect: false })),
      );
    }
    this.ended = true;
    clearTimeout(this.firstOfferTimer);
    this.state = ParticipantInfo_State.DISCONNECTED;
    this.version += 1;
    this.room.depart(this);
    const close = () => {
      this.socket.close();
      this.publisher.close();
      this.subscriber?.close();
    };
    if (reason === undefined) close();
    else setTimeout(close, LEAVE_GRACE_MS);
  }

  private async answerOffer(offer: SessionDescription): Promise<void> {
    const { sdp, midToTrackId } = await this.publisher.answer(offer.sdp, (cid) => this.wantsDtx(cid));
    this.send(response("answer", new SessionDescription({ type: "answer", sdp, id: offer.id, midToTrackId })));
    this.publisher.downlinks?.answered();
  }

  private addTrack(request: AddTrackRequest): void {
    if (!this.permission.canPublish) {
      this.log(`[${this.identity}] track refused: no publish right`);
      return;
    }
    if (this.tracks.size >= MAX_TRACKS_PER_PARTICIPANT) {
      this.log(`[${this.identity}] track refused: ${MAX_TRACKS_PER_PARTICIPANT} tracks already published`);
      this.send(
        response(
          "requestResponse",
          new RequestResponse({
            reason: RequestResponse_Reason.LIMIT_EXCEEDED,
            message: `at most ${MAX_TRACKS_PER_PARTICIPANT} tracks per participant`,
            request: { case: "addTrack", value: request },
          }),
        ),
      );
      return;
    }
    const info = new TrackInfo({
      sid: newSid("TR"),
      type: request.type,
      name: request.name,
      source: request.source,
      muted: request.muted,
      disableDtx: request.disableDtx,
      disableRed: request.disableRed,
      stereo: request.stereo,
      audioFeatures: request.audioFeatures,
      stream: request.stream,
      mimeType: request.type === TrackType.AUDIO ? "audio/opus" : "",
    });
    this.tracks.set(info.sid, { cid: request.cid, info, live: false });
    this.send(response("trackPublished", new TrackPublishedResponse({ cid: request.cid, track: info })));
    this.changed();
  }

  private receiveTrack(cid: string, track: MediaStreamTrack): void {
    const published = [...this.tracks.values()].find((t) => t.cid === cid);
    if (!published) {
      this.log(`[${this.identity}] media for unknown track ${cid} ignored`);
      return;
    }
    published.live = true;
    const trackSid = published.info.sid;
    track.onReceiveRtp.subscribe((packet, extensions) => {
      const level = audioLevelOf(extensions);
      if (level && !published.info.muted) this.room.observeLevel(this, level.dbov);
      this.room.forward(this, trackSid, stripExtensions(packet));
    });
    this.room.trackLive(this, trackSid);
  }

  private setMuted(trackSid: string, muted: boolean): void {
    const track = this.tracks.get(trackSid);
    if (!track || track.info.muted === muted) return;
    track.info.muted = muted;
    this.changed();
  }

  private wantsDtx(cid: string): boolean {
    const track = [...this.tracks.values()].find((t) => t.cid === cid);
    return !track?.info.disableDtx;
  }

  private async addCandidate(trickle: TrickleRequest): Promise<void> {
    let init: RTCIceCandidateInit;
    try {
      init = JSON.parse(trickle.candidateInit) as RTCIceCandidateInit;
    } catch {
      return;
    }
    if (trickle.target === SignalTarget.SUBSCRIBER && this.subscriber) await this.subscriber.addCandidate(init);
    else await this.publisher.addCandidate(init);
  }

  private sendCandidate(init: RTCIceCandidateInit, target: SignalTarget): void {
    this.send(response("trickle", new TrickleRequest({ candidateInit: JSON.stringify(init), target })));
  }

  private becomeActive(): void {
    if (this.state !== ParticipantInfo_State.JOINED || this.ended) return;
    this.state = ParticipantInfo_State.ACTIVE;
    this.changed();
  }

  /** Any change of state or tracks: a new version for the others. */
  private changed(): void {
    this.version += 1;
    if (!this.ended) this.room.sendUpdate(this);
  }
}

type ResponseMessage = Exclude<SignalResponse["message"], { case: undefined }>;

function response<C extends ResponseMessage["case"]>(
  kind: C,
  value: Extract<ResponseMessage, { case: C }>["value"],
): SignalResponse {
  return new SignalResponse({ message: { case: kind, value } as ResponseMessage });
}
