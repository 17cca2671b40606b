// Watches the active game room or private room on the club server: the closing
// countdown, the five-minute warning, and dropping the room once it is closed.
import type { Reply } from "../foundation/api/http";
import { readRoomStatus, type RoomStatus } from "../foundation/api/wire";
import type { ShowToast } from "../foundation/toast";
import type { RoomId, RoomRecord } from "../foundation/contracts";
import { PRIVATE_ROOM_PREFIX } from "./roomRecord";
import type { ChatMessageRecord } from "./roomChat";
import { createLifetime } from "../foundation/lifetime";
import { runPeriodically } from "../foundation/periodic";
import { createStore, type Store } from "../foundation/store";
import { TEXTS } from "./texts";

export const STATUS_POLL_MS = 5000;
export const COUNTDOWN_TICK_MS = 1000;
export const WARNING_THRESHOLD_MS = 300000;
export const PARTICIPANTS_STOPPING_COUNTDOWN = 2;

export type StatusRequest =
  | { kind: "gameRoom"; gameRoomId: string | number }
  | { kind: "byRoom"; roomName: string }
  | { kind: "privateRoom"; roomName: string };

/** GET "/gamerooms/{id}/status", "/gamerooms/by-room/{name}/status" or "/private-room/status/{name}". */
export type StatusFetcher = (request: StatusRequest) => Promise<Reply>;

export function statusRequestFor(room: RoomRecord | null): StatusRequest | null {
  if (!room) return null;
  if (room.isGameRoom && room.gameRoomId != null) return { kind: "gameRoom", gameRoomId: room.gameRoomId };
  if (room.isGameRoom && (room.roomName.startsWith("game-") || room.roomName.startsWith("vede-"))) {
    return { kind: "byRoom", roomName: room.roomName };
  }
  if (room.isPrivateRoom || room.roomName.startsWith(PRIVATE_ROOM_PREFIX)) {
    return { kind: "privateRoom", roomName: room.roomName };
  }
  return null;
}

/** What one status answer means for the watched room. */
export type StatusDecision =
  /** The room is gone: say so and drop it. */
  | { kind: "gone"; message: string }
  /** Enough people are in: no countdown and no warning. */
  | { kind: "busy" }
  /** The countdown as told, the warning when it first falls within five minutes, the closing when it ran out. */
  | { kind: "countdown"; roomTimer: number | null; warn: boolean; closing: string | null };

export function decideStatus(request: StatusRequest, status: RoomStatus, warningShown: boolean): StatusDecision {
  if (request.kind === "privateRoom" && status.exists === false) return { kind: "gone", message: TEXTS.roomDeleted };
  if (status.participant_count >= PARTICIPANTS_STOPPING_COUNTDOWN) return { kind: "busy" };
  const remaining = status.time_remaining_ms;
  // A room the server reports closed goes even when it sends no time with it.
  const ranOut = (remaining !== null && remaining <= 0) || status.status === "closed";
  return {
    kind: "countdown",
    roomTimer: remaining,
    warn: remaining !== null && remaining <= WARNING_THRESHOLD_MS && !warningShown,
    closing: ranOut ? TEXTS.roomClosedForInactivity : null,
  };
}

export interface RoomTimerState {
  /** Milliseconds until the active room closes, or null when no countdown is shown. */
  roomTimer: number | null;
  warningShown: boolean;
}

export interface RoomStatusDeps {
  getStatus: StatusFetcher;
  isConfigured(): boolean;
  appendSystemMessage(roomId: RoomId, message: ChatMessageRecord): void;
  /** Drops the entry; no other room becomes active. */
  removeRoom(roomId: RoomId): void;
  showToast: ShowToast;
  now?: () => number;
  setInterval?: (fn: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
  logError?: (...args: unknown[]) => void;
}

const NO_TIMER: RoomTimerState = { roomTimer: null, warningShown: false };

function pollerKey(room: RoomRecord | null, warningShown: boolean): string {
  if (!room) return "";
  return JSON.stringify([
    room.id,
    !!room.isGameRoom,
    room.gameRoomId ?? null,
    !!room.isPrivateRoom,
    room.roomName,
    warningShown,
  ]);
}

export class RoomStatusWatch {
  readonly store: Store<RoomTimerState> = createStore<RoomTimerState>({ roomTimer: null, warningShown: false });
  private room: RoomRecord | null = null;
  private key = "";
  private stopPoller: (() => void) | null = null;
  private readonly now: () => number;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly logError: (...args: unknown[]) => void;

  constructor(private readonly deps: RoomStatusDeps) {
    this.now = deps.now ?? Date.now;
    this.setTimer = deps.setInterval ?? ((fn, ms) => setInterval(fn, ms));
    this.clearTimer = deps.clearInterval ?? ((handle) => clearInterval(handle as ReturnType<typeof setInterval>));
    this.logError = deps.logError ?? console.error;
  }

  get state(): RoomTimerState {
    return this.store.get();
  }

  private setRoomTimer(roomTimer: number | null): void {
    if (this.state.roomTimer !== roomTimer) this.store.set({ roomTimer });
  }

  private setWarning(warningShown: boolean): void {
    if (this.state.warningShown === warningShown) return;
    this.store.set((state) => ({ ...state, warningShown }));
    this.restartIfChanged();
  }

  /** Call whenever the active room may have changed. Another room starts from nothing: no countdown, no warning. */
  setActiveRoom(room: RoomRecord | null): void {
    if (room?.id !== this.room?.id) {
      this.stop();
      this.store.set((state) => (state.roomTimer === null && !state.warningShown ? state : NO_TIMER));
    }
    this.room = room;
    this.restartIfChanged();
  }

  stop(): void {
    this.stopPoller?.();
    this.stopPoller = null;
    this.key = "";
  }

  private restartIfChanged(): void {
    const key = pollerKey(this.room, this.state.warningShown);
    if (key === this.key && this.stopPoller) return;
    this.stop();
    this.key = key;
    const request = statusRequestFor(this.room);
    if (!this.room || !request) {
      this.store.set((state) => (state.roomTimer === null && !state.warningShown ? state : NO_TIMER));
      return;
    }
    this.stopPoller = this.startPoller(this.room, request);
  }

  private startPoller(room: RoomRecord, request: StatusRequest): () => void {
    const poller = createLifetime();
    let closed = false;
    let skipNext = request.kind === "privateRoom";

    const close = (message: string) => {
      if (closed) return;
      closed = true;
      this.deps.showToast(message, "error");
      this.deps.removeRoom(room.id);
      this.setRoomTimer(null);
    };

    const apply = (decision: StatusDecision) => {
      if (decision.kind === "gone") {
        close(decision.message);
        return;
      }
      if (decision.kind === "busy") {
        this.setRoomTimer(null);
        this.setWarning(false);
        return;
      }
      this.setRoomTimer(decision.roomTimer);
      if (decision.warn) {
        const now = this.now();
        this.deps.appendSystemMessage(room.id, {
          id: `warning-${now}`,
          text: TEXTS.inactivityWarning,
          sender: TEXTS.systemSender,
          timestamp: now,
          isSystem: true,
          isWarning: true,
        });
        this.setWarning(true);
      }
      if (decision.closing) close(decision.closing);
    };

    const check = async () => {
      if (closed) return;
      if (skipNext) {
        skipNext = false;
        return;
      }
      if (!this.deps.isConfigured()) return;
      try {
        const reply = await this.deps.getStatus(request);
        if (poller.ended || closed) return;
        if (reply.kind === "network" || reply.kind === "timeout") throw reply.error;
        if (!reply.ok) {
          this.setRoomTimer(null);
          return;
        }
        if (reply.kind === "unreadable") throw reply.error;
        const status = readRoomStatus(reply.data);
        if (!status) throw new Error("The room status is not a record");
        apply(decideStatus(request, status, this.state.warningShown));
      } catch (error) {
        this.logError("[RoomTimer] Status check error:", error);
      }
    };

    const tick = () => {
      const current = this.state.roomTimer;
      if (current === null || current <= 0) return;
      this.setRoomTimer(Math.max(0, current - COUNTDOWN_TICK_MS));
    };

    // A check still waiting for a hung server makes the next one skip its turn.
    const stopPolling = runPeriodically(
      { setInterval: this.setTimer, clearInterval: this.clearTimer },
      STATUS_POLL_MS,
      check,
    );
    const countdown = this.setTimer(tick, COUNTDOWN_TICK_MS);
    return () => {
      poller.end();
      stopPolling();
      this.clearTimer(countdown);
    };
  }
}

/** "4:05" for four minutes and five seconds. */
export function formatCountdown(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}
