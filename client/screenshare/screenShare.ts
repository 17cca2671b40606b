// Screen sharing between the players of one room: the sharer keeps one peer connection per viewer, a
// viewer keeps one to the sharer; the club server relays the "screen-share:" signalling.
import { sameId } from "../foundation/api/wire";
import { Succession } from "../foundation/lifetime";
import { createStore, type Store } from "../foundation/store";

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
}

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
};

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
  private captureStream: MediaStream | null = null;
  private readonly viewerConnections = new Map<string, RTCPeerConnection>();
  /** Viewer connections whose viewer the room has reported present. */
  private readonly viewersSeen = new WeakSet<RTCPeerConnection>();
  private sharerConnection: RTCPeerConnection | null = null;
  /** The capture prompt that is open, so a second press joins it instead of asking again. */
  private pendingStart: Promise<StartResult> | null = null;
  /** Each capture prompt lives until the next clean-up: one granted after it is thrown away. */
  private readonly captures = new Succession();
  private readonly log: (...args: unknown[]) => void;
  private readonly handlers: Record<string, (payload: never) => void>;

  constructor(private readonly deps: ScreenShareDeps) {
    this.log = deps.log ?? ((...args) => console.log(...args));
    this.handlers = {
      "screen-share:started": (p) => this.onStarted(p),
      "screen-share:viewer-joined": (p) => void this.onViewerJoined(p),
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
   * Who is in the room shared in: a viewer seen there who has gone loses his connection. One not seen yet
   * is left alone, since his request may come before the room reports him.
   */
  keepViewers(present: ReadonlySet<string>): void {
    for (const [viewerId, connection] of this.viewerConnections) {
      if (present.has(viewerId)) {
        this.viewersSeen.add(connection);
      } else if (this.viewersSeen.has(connection)) {
        connection.close();
        this.viewerConnections.delete(viewerId);
      }
    }
  }

  /** The active room changed: the picture of the old room goes; the own share goes on where it started. */
  setRoom(roomName: string | null): void {
    if (roomName === this.roomName) return;
    this.roomName = roomName;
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
    this.closeSharerConnection();
    this.store.set(INITIAL_STATE);
  }

  private stopCapture(): void {
    this.captureStream?.getTracks().forEach((track) => track.stop());
    this.captureStream = null;
  }

  private closeViewerConnections(): void {
    for (const connection of this.viewerConnections.values()) connection.close();
    this.viewerConnections.clear();
  }

  private closeSharerConnection(): void {
    this.sharerConnection?.close();
    this.sharerConnection = null;
  }

  private send(event: string, payload: unknown): void {
    // Dropped while the channel is down: the server forgets shares of lost connections anyway.
    if (this.socket?.connected) this.socket.emit(event, payload);
  }

  private newConnection(
    peerId: string | number,
    isCurrent: (c: RTCPeerConnection) => boolean,
    onGone?: () => void,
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
      if (state === "failed" || state === "closed") onGone?.();
    };
    connection.oniceconnectionstatechange = () => this.log(TAG + " ICE state: " + connection.iceConnectionState);
    return connection;
  }

  private async onViewerJoined(payload: { viewerId?: string | number; viewerUsername?: string }): Promise<void> {
    const { viewerId, viewerUsername } = payload ?? {};
    this.log(TAG + " Viewer joined: " + viewerUsername);
    const capture = this.captureStream;
    const live = capture?.getTracks().some((track) => track.readyState === "live");
    if (!this.state.isSharing || !capture || !live || viewerId === undefined || viewerId === null) return;
    this.log(TAG + " Creating offer for viewer " + viewerId);
    const key = String(viewerId);
    const connection = this.newConnection(
      viewerId,
      (c) => this.viewerConnections.get(key) === c,
      () => {
        // A viewer whose connection failed or closed costs an encoder for nobody.
        connection.close();
        if (this.viewerConnections.get(key) === connection) this.viewerConnections.delete(key);
      },
    );
    // A viewer asking again replaces his connection; the old one would only hold a second encoder.
    this.viewerConnections.get(key)?.close();
    this.viewerConnections.set(key, connection);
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

  private onAnswer(payload: { fromUserId?: string | number; answer?: RTCSessionDescriptionInit }): void {
    const { fromUserId, answer } = payload ?? {};
    this.log(TAG + " Received answer from " + fromUserId);
    const connection = this.viewerConnections.get(String(fromUserId));
    if (!connection || !answer) return;
    connection.setRemoteDescription(answer).catch((error) => this.log("Error", error));
  }

  private onStarted(payload: { sharerId?: string | number; sharerUsername?: string; roomName?: string }): void {
    const { sharerId, sharerUsername, roomName } = payload ?? {};
    if (!this.roomName || roomName !== this.roomName || sharerId === undefined || sharerId === null) return;
    if (sameId(sharerId, this.deps.guestId())) return;
    this.log(TAG + " " + sharerUsername + " started sharing in room " + roomName);
    this.store.set({ sharerInfo: { sharerId, sharerUsername: sharerUsername ?? "" } });
    this.send("screen-share:request-offer", { sharerId, roomName });
  }

  private async onOffer(payload: {
    fromUserId?: string | number;
    fromUsername?: string;
    offer?: RTCSessionDescriptionInit;
  }): Promise<void> {
    const { fromUserId, fromUsername, offer } = payload ?? {};
    this.log(TAG + " Received offer from " + fromUsername);
    // Only the sharer announced in the active room may open a picture here.
    const announced = this.state.sharerInfo;
    if (!offer || !announced || !sameId(announced.sharerId, fromUserId)) return;
    this.store.set({
      sharerInfo: { sharerId: fromUserId!, sharerUsername: fromUsername ?? announced.sharerUsername },
      connectionState: "connecting",
    });
    this.closeSharerConnection();
    const connection = this.newConnection(fromUserId!, (c) => this.sharerConnection === c);
    this.sharerConnection = connection;
    connection.ontrack = (event) => {
      if (this.sharerConnection !== connection) return;
      this.log(TAG + " Received remote track");
      this.store.set({ remoteStream: event.streams[0] ?? null });
    };
    try {
      await connection.setRemoteDescription(offer);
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

  private onIceCandidate(payload: { fromUserId?: string | number; candidate?: RTCIceCandidateInit }): void {
    const { fromUserId, candidate } = payload ?? {};
    if (!candidate) return;
    const fromSharer = this.sharerConnection && sameId(this.state.sharerInfo?.sharerId, fromUserId);
    const connection = this.viewerConnections.get(String(fromUserId)) ?? (fromSharer ? this.sharerConnection : null);
    // WebRTC runs addIceCandidate after a pending setRemoteDescription of the same connection.
    connection?.addIceCandidate(candidate).catch((error) => this.log("Error", error));
  }

  private onStopped(payload: { sharerId?: string | number; roomName?: string }): void {
    const { sharerId, roomName } = payload ?? {};
    const info = this.state.sharerInfo;
    if (!this.roomName || roomName !== this.roomName || !info || !sameId(info.sharerId, sharerId)) return;
    this.log(TAG + " Sharer stopped sharing in room " + roomName);
    this.closeSharerConnection();
    this.store.set({ remoteStream: null, sharerInfo: null, connectionState: "idle" });
  }

  private onRejected(payload: { roomName?: string; reason?: string; existingSharerUsername?: string | null }): void {
    const { roomName, reason, existingSharerUsername } = payload ?? {};
    // The refusal concerns the room shared in, which need not be the active one any more.
    if (!this.state.isSharing || !roomName || roomName !== this.state.sharingRoom) return;
    this.log(TAG + " Rejected by server: " + reason + " - " + existingSharerUsername + " is sharing");
    this.stopCapture();
    this.closeViewerConnections();
    this.store.set({ sharingRoom: null, isSharing: false, connectionState: "idle" });
  }
}
