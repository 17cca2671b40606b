// The life of one voice room connection: the attempts to connect and the waits between them, connecting
// again when the LiveKit client gives up on a room that was up, leaving, and the tear-down. This is the
// one place that retries: a room the LiveKit client's own reconnection brings back needs nothing of it.
import { ConnectionState, DisconnectReason, RoomEvent } from "livekit-client";
import type { OwnedLifetime } from "../foundation/lifetime";
import { TEXTS } from "./texts";
import type { RoomPart, RoomPartContext, VoiceRoomState } from "./voiceRoom";

export const CONNECT_ATTEMPTS = 3;
export const RETRY_DELAY_MS = 2000;

/** Reasons by which the other side ended the connection for good; any other loss is retried. */
const ENDED_BY_SERVER: ReadonlySet<DisconnectReason> = new Set([
  DisconnectReason.PARTICIPANT_REMOVED,
  DisconnectReason.ROOM_DELETED,
  DisconnectReason.ROOM_CLOSED,
  DisconnectReason.DUPLICATE_IDENTITY,
]);

export interface ConnectionLifeDeps {
  roomName: string;
  livekitUrl: string;
  token: string;
  /** The room's lifetime, which the tear-down ends. */
  lifetime: OwnedLifetime;
  /** The parts of the room, in the order they join. */
  parts: RoomPart[];
  /** The room became ready (connected, with its microphone published) or stopped being so. */
  onReady: (ready: boolean) => void;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

type Listener = (...args: never[]) => void;

export class ConnectionLife {
  private subscriptions: Array<[string, Listener]> = [];
  private attempts = 0;
  private retryTimer: unknown = null;
  /** The leave button was pressed: the room list reports the departure, the tear-down does not. */
  private leaving = false;
  private endedFromOutside = false;
  private hasConnected = false;
  private ready = false;

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: ConnectionLifeDeps,
  ) {}

  start(): void {
    void this.connect();
  }

  private get ended(): boolean {
    return this.deps.lifetime.ended;
  }

  private update(patch: Partial<VoiceRoomState>): void {
    this.ctx.state.set(patch);
    const ready = this.ctx.state.get().connected && this.hasConnected && !this.ended;
    if (ready === this.ready) return;
    this.ready = ready;
    this.deps.onReady(ready);
  }

  private async connect(): Promise<void> {
    const { room } = this.ctx;
    this.update({ status: "connecting", error: null });
    for (const part of this.deps.parts) part.prepare?.();
    try {
      this.subscribe();
      await room.connect(this.deps.livekitUrl, this.deps.token);
      if (this.ended) {
        void room.disconnect().catch(() => undefined);
        return;
      }
      for (const part of this.deps.parts) {
        await part.join?.();
        if (this.ended) return;
      }
      this.attempts = 0;
      this.hasConnected = true;
      this.update({ connected: true, status: "connected" });
    } catch (error) {
      if (this.ended) return;
      this.ctx.logError("Connection error:", error);
      this.attempts += 1;
      if (this.attempts < CONNECT_ATTEMPTS) {
        this.update({ status: "retrying", error: TEXTS.attempt(this.attempts, CONNECT_ATTEMPTS) });
        this.retryTimer = this.deps.setTimeout(() => void this.retry(), RETRY_DELAY_MS);
      } else {
        const message = error instanceof Error ? error.message : String(error);
        this.update({ status: "failed", error: TEXTS.connectFailed(message) });
      }
    }
  }

  private async retry(): Promise<void> {
    this.retryTimer = null;
    if (this.ended) return;
    this.unsubscribe();
    // A failure after connecting (the microphone) leaves the room up; start clean.
    for (const part of this.deps.parts) part.reset?.();
    await this.ctx.room.disconnect().catch(() => undefined);
    if (this.ended) return;
    await this.connect();
  }

  /** The parts' events and the life's own, for one attempt; none is heard once the room is left. */
  private subscribe(): void {
    const on = (event: string, handler: Listener) => {
      const guarded = ((...args: never[]) => {
        if (!this.ended && !this.leaving) handler(...args);
      }) as Listener;
      this.ctx.room.on(event, guarded);
      this.subscriptions.push([event, guarded]);
    };
    for (const part of this.deps.parts) part.bind?.(on);
    on(RoomEvent.ConnectionStateChanged, (connectionState: ConnectionState) => {
      const connected = connectionState === ConnectionState.Connected;
      if (connected) this.update({ connected, status: "connected" });
      else if (connectionState === ConnectionState.Disconnected) this.update({ connected, status: "disconnected" });
      else this.update({ connected });
    });
    on(RoomEvent.Disconnected, (reason?: DisconnectReason) => this.disconnected(reason));
  }

  private disconnected(reason: DisconnectReason | undefined): void {
    this.ctx.log("[VoiceRoom] Disconnected, reason=" + reason);
    // A failed connection attempt also ends in this event; only a room that was up can be ended from outside.
    if (reason === DisconnectReason.CLIENT_INITIATED || !this.hasConnected) return;
    if (reason !== undefined && ENDED_BY_SERVER.has(reason)) {
      this.endedFromOutside = true;
      this.ctx.callbacks.onKicked?.();
      return;
    }
    // The media server went away (a restart, a lost network) and the LiveKit client gave up: the room is
    // connected again, with the same attempts as at first.
    this.hasConnected = false;
    this.attempts = 0;
    this.update({ connected: false });
    void this.retry();
  }

  private unsubscribe(): void {
    for (const [event, listener] of this.subscriptions) this.ctx.room.off(event, listener);
    this.subscriptions = [];
  }

  /** The leave button: disconnect, then tell the room list, which reports the departure. */
  async leave(): Promise<void> {
    if (this.leaving || this.ended) return;
    this.leaving = true;
    for (const part of this.deps.parts) part.leave?.();
    await this.ctx.room.disconnect().catch(() => undefined);
    this.ctx.callbacks.onLeave?.();
  }

  destroy(): void {
    if (this.ended) return;
    this.deps.lifetime.end();
    if (this.retryTimer !== null) this.deps.clearTimeout(this.retryTimer);
    this.retryTimer = null;
    const { room, callbacks, log } = this.ctx;
    if (callbacks.onDisconnecting && !this.endedFromOutside) {
      const remaining = room.remoteParticipants.size;
      log("[VoiceRoom] Disconnecting, remaining=" + remaining);
      callbacks.onDisconnecting(this.deps.roomName, remaining);
    }
    void room.disconnect().catch(() => undefined);
    this.unsubscribe();
    for (const part of this.deps.parts) part.close?.();
  }
}
