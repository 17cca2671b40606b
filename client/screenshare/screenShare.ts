// Screen sharing between the players of one room: the sharer keeps one peer connection per viewer, a
// viewer keeps one to the sharer; the club server relays the "screen-share:" signalling.
import { isId, sameId, type Id } from "../foundation/api/wire";
import { Succession } from "../foundation/lifetime";
import { createStore, type Store } from "../foundation/store";
import { realTimers, type Timers } from "../foundation/timers";
import { MAX_REMOTE_CANDIDATES, readCandidate, readDescription } from "./signals";
import { Waiting } from "./waiting";

export type ConnectionState = "idle" | "connecting" | "connected" | "failed";

export interface SharerInfo {
  sharerId: string | number;
  sharerUsername: string;
}

export interface ScreenShareState {
  isSharing: boolean;
  sharingRoom: string | null;
  remoteStream: MediaStream | null;
  sharerInfo: SharerInfo | null;
  connectionState: ConnectionState;
  /** Viewers whose connection to this player's share is up. */
  viewerCount: number;
}

/** "offline": the realtime channel is down, so nobody would learn of the share. */
export type StartError =
  "no_room" | "already_sharing_other_room" | "already_sharing" | "cancelled" | "failed" | "offline";

export type StartResult =
  | { success: true }
  | { success: false; error: "already_sharing_other_room"; sharingRoom: string }
  | { success: false; error: "already_sharing"; sharerUsername: string }
  | { success: false; error: Exclude<StartError, "already_sharing_other_room" | "already_sharing"> };

/** The part of the realtime channel's Socket.IO handle that the signalling uses. */
export interface SignalSocket {
  readonly connected: boolean;
  emit(event: string, payload: unknown): unknown;
  on(event: string, handler: (payload: never) => void): unknown;
  off(event: string, handler: (payload: never) => void): unknown;
}

export interface ScreenShareDeps {
  /** Inputs: the player's club guest id (his user id in the signalling). */
  guestId(): string | number | null;
  getDisplayMedia(constraints: DisplayMediaStreamOptions): Promise<MediaStream>;
  createPeerConnection(configuration: RTCConfiguration): RTCPeerConnection;
  /** One STUN entry, no TURN. */
  iceServers: RTCIceServer[];
  log?: (...args: unknown[]) => void;
  timers?: Timers;
}

/** Each viewer costs the sharer an encoder; a club room holds at most 16 people. */
export const MAX_VIEWERS = 8;

export const DEFAULT_STUN_URL = "stun:stun.l.google.com:19302";
export const DEFAULT_ICE_SERVERS: RTCIceServer[] = [{ urls: DEFAULT_STUN_URL }];

export const CAPTURE_CONSTRAINTS: DisplayMediaStreamOptions = {
  video: {
    width: { ideal: 1920, max: 1920 },
    height: { ideal: 1080, max: 1080 },
    frameRate: { ideal: 30, max: 30 },
  },
  audio: false,
};

export const INITIAL_STATE: ScreenShareState = {
  isSharing: false,
  sharingRoom: null,
  remoteStream: null,
  sharerInfo: null,
  connectionState: "idle",
  viewerCount: 0,
};

interface ViewerRequest {
  viewerId: Id;
  viewerUsername: string;
}

interface SharerRequest {
  sharerId: Id;
  sharerUsername: string;
  roomName: string;
}

const TAG = "[ScreenShare]";

/** Session descriptions and candidates travel as plain objects. */
const descriptionOf = (description: RTCSessionDescriptionInit | null) =>
  description ? { type: description.type, sdp: description.sdp } : null;
const candidateOf = (candidate: RTCIceCandidate) => ({
  candidate: candidate.candidate,
  sdpMid: candidate.sdpMid,
  sdpMLineIndex: candidate.sdpMLineIndex,
  usernameFragment: candidate.usernameFragment,
});

export class ScreenShare {
  readonly store: Store<ScreenShareState> = createStore(INITIAL_STATE);
  private socket: SignalSocket | null = null;
  private roomName: string | null = null;
  /** Who is in the LiveKit room of the voice connection, by user id, while it is known. */
  private presence: { roomName: string; ids: ReadonlySet<string> } | null = null;
  private captureStream: MediaStream | null = null;
  private readonly viewerConnections = new Map<string, RTCPeerConnection>();
  /** Viewers who asked for the picture and are not seen in the room shared in yet, or wait for a place. */
  private readonly waitingViewers: Waiting<ViewerRequest>;
  private sharerConnection: RTCPeerConnection | null = null;
  /** The announced sharer, asked for his picture once he is seen in the active room. */
  private readonly waitingSharer: Waiting<SharerRequest>;
  /** Candidates each connection has taken from its peer. */
  private readonly remoteCandidates = new WeakMap<RTCPeerConnection, number>();
  /** The capture prompt that is open, so a second press joins it instead of asking again. */
  private pendingStart: Promise<StartResult> | null = null;
  /** Each capture prompt lives until the next clean-up: one granted after it is thrown away. */
  private readonly captures = new Succession();
  private readonly log: (...args: unknown[]) => void;
  private readonly handlers: Record<string, (payload: never) => void>;

  constructor(private readonly deps: ScreenShareDeps) {
    this.log = deps.log ?? ((...args) => console.log(...args));
    const timers = deps.timers ?? realTimers;
    this.waitingViewers = new Waiting(timers, (key) => {
      const why = this.isPresent(this.state.sharingRoom, key) ? MAX_VIEWERS + " viewers watch" : "not in the room";
      this.log(TAG + " No offer for viewer " + key + ": " + why);
    });
    this.waitingSharer = new Waiting(timers, (_key, { sharerUsername }) =>
      this.log(TAG + " Not asking " + sharerUsername + " for the picture: not in the room"),
    );
    this.handlers = {
      "screen-share:started": (p) => this.onStarted(p),
      "screen-share:viewer-joined": (p) => this.onViewerJoined(p),
      "screen-share:offer": (p) => void this.onOffer(p),
      "screen-share:answer": (p) => this.onAnswer(p),
      "screen-share:ice-candidate": (p) => this.onIceCandidate(p),
      "screen-share:stopped": (p) => this.onStopped(p),
      "screen-share:rejected": (p) => this.onRejected(p),
    };
  }

  get state(): ScreenShareState {
    return this.store.get();
  }

  /**
   * The realtime channel's handle changed (the same player's session renewed): the signalling moves over;
   * a running share is announced again once the new handle connects (see `connected`).
   */
  attach(socket: SignalSocket | null): void {
    if (socket === this.socket) return;
    if (this.socket) for (const [event, handler] of Object.entries(this.handlers)) this.socket.off(event, handler);
    this.socket = socket;
    if (socket) for (const [event, handler] of Object.entries(this.handlers)) socket.on(event, handler);
  }

  /**
   * The channel is up again (its own reconnection, a wake from sleep, a new handle). The server ended the
   * share when it lost the connection, so a share still running is announced again; the viewers then ask
   * for their pictures anew.
   */
  connected(): void {
    const { isSharing, sharingRoom } = this.state;
    if (isSharing && sharingRoom) this.send("screen-share:start", { roomName: sharingRoom });
  }

  /** The player left the room he shares in: his share ends with it. */
  leftRoom(roomName: string): void {
    if (this.state.isSharing && this.state.sharingRoom === roomName) this.stopScreenShare();
  }

  /**
   * Who is in the active room's LiveKit room, by user id (null while unknown). A picture goes only between
   * two people seen there: in the room shared in, a viewer who has gone loses his connection and a viewer
   * waiting to be seen gets his offer; an announced sharer, once seen, is asked for his picture. While the
   * player is in another room than the one he shares in, nobody new gets his picture.
   */
  setPresence(roomName: string | null, ids: ReadonlySet<string> | null): void {
    this.presence = roomName !== null && ids !== null ? { roomName, ids } : null;
    if (this.presence && this.presence.roomName === this.state.sharingRoom) {
      for (const viewerId of [...this.viewerConnections.keys()]) {
        if (this.presence.ids.has(viewerId)) continue;
        this.log(TAG + " Viewer left the room: " + viewerId);
        this.dropViewer(viewerId);
      }
    }
    this.admitViewers();
    this.askSharer();
  }

  /** The active room changed: the picture of the old room goes; the own share goes on where it started. */
  setRoom(roomName: string | null): void {
    if (roomName === this.roomName) return;
    this.roomName = roomName;
    this.waitingSharer.clear();
    this.closeSharerConnection();
    this.store.set((s) => ({
      remoteStream: null,
      sharerInfo: null,
      connectionState: s.isSharing ? s.connectionState : "idle",
    }));
  }

  startScreenShare(): Promise<StartResult> {
    const roomName = this.roomName;
    const { isSharing, sharingRoom, sharerInfo } = this.state;
    const guestId = this.deps.guestId();
    if (!roomName || guestId === null || guestId === undefined)
      return Promise.resolve({ success: false, error: "no_room" });
    if (isSharing && sharingRoom !== roomName) {
      return Promise.resolve({ success: false, error: "already_sharing_other_room", sharingRoom: sharingRoom! });
    }
    if (isSharing) return Promise.resolve({ success: true });
    if (sharerInfo && !sameId(sharerInfo.sharerId, guestId)) {
      return Promise.resolve({ success: false, error: "already_sharing", sharerUsername: sharerInfo.sharerUsername });
    }
    if (!this.socket?.connected) return Promise.resolve({ success: false, error: "offline" });
    this.pendingStart ??= this.capture(roomName).finally(() => (this.pendingStart = null));
    return this.pendingStart;
  }

  private async capture(roomName: string): Promise<StartResult> {
    const prompt = this.captures.next();
    this.store.set({ connectionState: "connecting" });
    let stream: MediaStream;
    try {
      stream = await this.deps.getDisplayMedia(CAPTURE_CONSTRAINTS);
    } catch (error) {
      this.log(TAG + " Failed to start:", error);
      this.cleanUp();
      this.store.set({ connectionState: "failed" });
      return {
        success: false,
        error: (error as { name?: string })?.name === "NotAllowedError" ? "cancelled" : "failed",
      };
    }
    if (prompt.ended) {
      // Signed out or switched off while the prompt was open.
      stream.getTracks().forEach((track) => track.stop());
      return { success: false, error: "failed" };
    }
    if (!this.socket?.connected) {
      // The channel went down while the prompt was open: a share nobody hears of is not started.
      stream.getTracks().forEach((track) => track.stop());
      this.cleanUp();
      return { success: false, error: "offline" };
    }
    this.captureStream = stream;
    for (const track of stream.getTracks()) {
      track.addEventListener("ended", () => {
        if (this.captureStream !== stream) return;
        this.log(TAG + " User stopped sharing via browser UI");
        this.stopScreenShare();
      });
    }
    this.store.set({ sharingRoom: roomName, isSharing: true });
    this.send("screen-share:start", { roomName });
    this.store.set({ connectionState: "connected" });
    return { success: true };
  }

  stopScreenShare(): void {
    const { isSharing, sharingRoom } = this.state;
    if (!isSharing) return;
    this.send("screen-share:stop", { roomName: sharingRoom });
    this.store.set({ isSharing: false });
    this.cleanUp();
  }

  /** Module end, sign-out, lost connection: the share is announced over when it still can be. */
  end(): void {
    if (this.state.isSharing) this.send("screen-share:stop", { roomName: this.state.sharingRoom });
    this.cleanUp();
  }

  private cleanUp(): void {
    this.captures.end();
    this.stopCapture();
    this.closeViewerConnections();
    this.waitingSharer.clear();
    this.closeSharerConnection();
    this.store.set(INITIAL_STATE);
  }

  private stopCapture(): void {
    this.captureStream?.getTracks().forEach((track) => track.stop());
    this.captureStream = null;
  }

  private closeViewerConnections(): void {
    this.waitingViewers.clear();
    for (const connection of this.viewerConnections.values()) connection.close();
    this.viewerConnections.clear();
    this.countViewers();
  }

  private closeSharerConnection(): void {
    this.sharerConnection?.close();
    this.sharerConnection = null;
  }

  private send(event: string, payload: unknown): void {
    // Dropped while the channel is down: the server forgets shares of lost connections anyway.
    if (this.socket?.connected) this.socket.emit(event, payload);
  }

  private isPresent(roomName: string | null, userId: Id): boolean {
    return this.presence !== null && this.presence.roomName === roomName && this.presence.ids.has(String(userId));
  }

  private newConnection(
    peerId: Id,
    isCurrent: (c: RTCPeerConnection) => boolean,
    onState: (state: RTCPeerConnectionState) => void,
  ): RTCPeerConnection {
    const connection = this.deps.createPeerConnection({ iceServers: this.deps.iceServers });
    connection.onicecandidate = (event) => {
      if (event.candidate && isCurrent(connection)) {
        this.send("screen-share:ice-candidate", { targetUserId: peerId, candidate: candidateOf(event.candidate) });
      }
    };
    connection.onconnectionstatechange = () => {
      const state = connection.connectionState;
      this.log(TAG + " Connection state: " + state);
      if (!isCurrent(connection)) return;
      if (state === "connected") this.store.set({ connectionState: "connected" });
      if (state === "failed") this.store.set({ connectionState: "failed" });
      onState(state);
    };
    connection.oniceconnectionstatechange = () => this.log(TAG + " ICE state: " + connection.iceConnectionState);
    return connection;
  }

  // The sharer's side.

  private liveCapture(): MediaStream | null {
    const capture = this.captureStream;
    const live = capture?.getTracks().some((track) => track.readyState === "live");
    return this.state.isSharing && capture && live ? capture : null;
  }

  private onViewerJoined(payload: { viewerId?: unknown; viewerUsername?: unknown }): void {
    const { viewerId, viewerUsername } = payload ?? {};
    this.log(TAG + " Viewer joined: " + viewerUsername);
    if (!this.liveCapture() || !isId(viewerId)) return;
    this.waitingViewers.add(String(viewerId), { viewerId, viewerUsername: String(viewerUsername ?? "") });
    this.admitViewers();
  }

  /** Offers go to the waiting viewers seen in the room shared in, as long as there are places. */
  private admitViewers(): void {
    const room = this.state.sharingRoom;
    if (!this.liveCapture() || room === null) return;
    let places = MAX_VIEWERS - this.viewerConnections.size;
    const admitted = this.waitingViewers.take(
      // A viewer asking again keeps his place.
      (key) => this.isPresent(room, key) && (this.viewerConnections.has(key) || places-- > 0),
    );
    for (const [key, { viewerId }] of admitted) void this.offerTo(key, viewerId);
  }

  private async offerTo(key: string, viewerId: Id): Promise<void> {
    const capture = this.liveCapture();
    if (!capture) return;
    this.log(TAG + " Creating offer for viewer " + viewerId);
    const connection = this.newConnection(
      viewerId,
      (c) => this.viewerConnections.get(key) === c,
      (state) => {
        // A viewer whose connection failed or closed costs an encoder for nobody.
        if (state === "failed" || state === "closed") this.dropViewer(key);
        else this.countViewers();
      },
    );
    // A viewer asking again replaces his connection; the old one would only hold a second encoder.
    this.viewerConnections.get(key)?.close();
    this.viewerConnections.set(key, connection);
    this.countViewers();
    for (const track of capture.getTracks()) connection.addTrack(track, capture);
    try {
      const offer = await connection.createOffer();
      await connection.setLocalDescription(offer);
      if (this.viewerConnections.get(key) !== connection) return;
      this.send("screen-share:offer", {
        targetUserId: viewerId,
        roomName: this.state.sharingRoom,
        offer: descriptionOf(connection.localDescription),
      });
    } catch (error) {
      this.log("Error", error);
    }
  }

  /** Closes a viewer's connection; his place goes to a viewer waiting for one. */
  private dropViewer(key: string): void {
    const connection = this.viewerConnections.get(key);
    if (!connection) return;
    this.viewerConnections.delete(key);
    connection.close();
    this.countViewers();
    this.admitViewers();
  }

  private countViewers(): void {
    let viewerCount = 0;
    for (const connection of this.viewerConnections.values())
      if (connection.connectionState === "connected") viewerCount += 1;
    if (viewerCount !== this.state.viewerCount) this.store.set({ viewerCount });
  }

  private onAnswer(payload: { fromUserId?: unknown; answer?: unknown }): void {
    const { fromUserId, answer } = payload ?? {};
    this.log(TAG + " Received answer from " + fromUserId);
    const key = String(fromUserId);
    const connection = isId(fromUserId) ? this.viewerConnections.get(key) : undefined;
    if (!connection) return;
    const reading = readDescription(answer, "answer");
    if (!reading.ok) {
      this.log(TAG + " Answer refused: " + reading.reason);
      this.dropViewer(key);
      return;
    }
    connection.setRemoteDescription(reading.value).catch((error) => this.log("Error", error));
  }

  // The viewer's side.

  private onStarted(payload: { sharerId?: unknown; sharerUsername?: unknown; roomName?: unknown }): void {
    const { sharerId, sharerUsername, roomName } = payload ?? {};
    if (!this.roomName || roomName !== this.roomName || !isId(sharerId)) return;
    if (sameId(sharerId, this.deps.guestId())) return;
    const name = typeof sharerUsername === "string" ? sharerUsername : "";
    this.log(TAG + " " + name + " started sharing in room " + roomName);
    this.store.set({ sharerInfo: { sharerId, sharerUsername: name } });
    this.waitingSharer.clear();
    this.waitingSharer.add(String(sharerId), { sharerId, sharerUsername: name, roomName });
    this.askSharer();
  }

  /** Asks the announced sharer for his picture once he is seen in the active room. */
  private askSharer(): void {
    const asked = this.waitingSharer.take(
      (key, request) => request.roomName === this.roomName && this.isPresent(this.roomName, key),
    );
    for (const [, { sharerId, roomName }] of asked) this.send("screen-share:request-offer", { sharerId, roomName });
  }

  private async onOffer(payload: { fromUserId?: unknown; fromUsername?: unknown; offer?: unknown }): Promise<void> {
    const { fromUserId, fromUsername, offer } = payload ?? {};
    this.log(TAG + " Received offer from " + fromUsername);
    // Only the sharer announced in the active room, and seen there, may open a picture here.
    const announced = this.state.sharerInfo;
    if (!announced || !isId(fromUserId) || !sameId(announced.sharerId, fromUserId)) return;
    if (!this.isPresent(this.roomName, fromUserId)) {
      this.log(TAG + " Offer refused: " + announced.sharerUsername + " is not in the room");
      return;
    }
    const reading = readDescription(offer, "offer");
    if (!reading.ok) {
      this.log(TAG + " Offer refused: " + reading.reason);
      // A later offer is the picture's renegotiation: one that adds anything ends the picture.
      this.endPicture();
      return;
    }
    this.store.set({
      sharerInfo: {
        sharerId: fromUserId,
        sharerUsername: typeof fromUsername === "string" ? fromUsername : announced.sharerUsername,
      },
      connectionState: "connecting",
    });
    this.closeSharerConnection();
    const connection = this.newConnection(
      fromUserId,
      (c) => this.sharerConnection === c,
      () => undefined,
    );
    this.sharerConnection = connection;
    let tracks = 0;
    connection.ontrack = (event) => {
      if (this.sharerConnection !== connection) return;
      tracks += 1;
      if (event.track.kind !== "video" || tracks > 1) {
        this.log(TAG + " Picture closed: its connection carried a " + event.track.kind + " track more");
        this.endPicture();
        return;
      }
      this.log(TAG + " Received remote track");
      this.store.set({ remoteStream: event.streams[0] ?? null });
    };
    connection.ondatachannel = () => {
      if (this.sharerConnection !== connection) return;
      this.log(TAG + " Picture closed: its connection opened a data channel");
      this.endPicture();
    };
    try {
      await connection.setRemoteDescription(reading.value);
      const answer = await connection.createAnswer();
      await connection.setLocalDescription(answer);
      if (this.sharerConnection !== connection) return;
      this.send("screen-share:answer", {
        targetUserId: fromUserId,
        roomName: this.roomName,
        answer: descriptionOf(connection.localDescription),
      });
    } catch (error) {
      this.log("Error", error);
      if (this.sharerConnection === connection) this.store.set({ connectionState: "failed" });
    }
  }

  /** The picture's connection went wrong: it closes; the share stays announced. */
  private endPicture(): void {
    if (!this.sharerConnection) return;
    this.closeSharerConnection();
    this.store.set({ remoteStream: null, connectionState: "failed" });
  }

  private onIceCandidate(payload: { fromUserId?: unknown; candidate?: unknown }): void {
    const { fromUserId, candidate } = payload ?? {};
    if (!isId(fromUserId) || candidate === undefined || candidate === null) return;
    const fromSharer = this.sharerConnection && sameId(this.state.sharerInfo?.sharerId, fromUserId);
    const connection = this.viewerConnections.get(String(fromUserId)) ?? (fromSharer ? this.sharerConnection : null);
    if (!connection) return;
    const reading = readCandidate(candidate);
    if (!reading.ok) {
      this.log(TAG + " Candidate refused: " + reading.reason);
      return;
    }
    const taken = (this.remoteCandidates.get(connection) ?? 0) + 1;
    if (taken > MAX_REMOTE_CANDIDATES) return;
    this.remoteCandidates.set(connection, taken);
    if (taken === MAX_REMOTE_CANDIDATES) this.log(TAG + " Candidates of " + fromUserId + " reached the limit");
    // WebRTC runs addIceCandidate after a pending setRemoteDescription of the same connection.
    connection.addIceCandidate(reading.value).catch((error) => this.log("Error", error));
  }

  private onStopped(payload: { sharerId?: unknown; roomName?: unknown }): void {
    const { sharerId, roomName } = payload ?? {};
    const info = this.state.sharerInfo;
    if (!this.roomName || roomName !== this.roomName || !info || !sameId(info.sharerId, sharerId)) return;
    this.log(TAG + " Sharer stopped sharing in room " + roomName);
    this.waitingSharer.clear();
    this.closeSharerConnection();
    this.store.set({ remoteStream: null, sharerInfo: null, connectionState: "idle" });
  }

  private onRejected(payload: { roomName?: unknown; reason?: unknown; existingSharerUsername?: unknown }): void {
    const { roomName, reason, existingSharerUsername } = payload ?? {};
    // The refusal concerns the room shared in, which need not be the active one any more.
    if (!this.state.isSharing || !roomName || roomName !== this.state.sharingRoom) return;
    this.log(TAG + " Rejected by server: " + reason + " - " + existingSharerUsername + " is sharing");
    this.stopCapture();
    this.closeViewerConnections();
    this.store.set({ sharingRoom: null, isSharing: false, connectionState: "idle" });
  }
}
