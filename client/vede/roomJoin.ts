// One way into a room, for every kind: a plan says which token to ask for, which record the room gets and
// what the player is told at each step; `joinRoom` walks it.
import type { VoiceTokenResult } from "../foundation/api/livekit";
import type { Join, JoinRooms, RoomId, RoomRecord } from "../foundation/contracts";
import type { ShowToast, ToastType } from "../foundation/toast";
import { MAX_ROOMS } from "./roomRecord";
import { TEXTS } from "./texts";

/** Where the routine signs the player in again, speaks and logs: the room list's, or the board's. */
export interface JoinDoor {
  token(): string | null;
  setView(view: "login"): void;
  showToast: ShowToast;
  logError(...args: unknown[]): void;
}

export interface Notice {
  text: string;
  kind: ToastType;
}

export const errorNotice = (text: string): Notice => ({ text, kind: "error" });

export type RefusedToken = Extract<VoiceTokenResult, { success: false }>;

/** Where a granted token goes: into a new record, or onto an entry listed already. */
export type Landing = { record(token: string, roomName: string): RoomRecord } | { listed: RoomId };

/** The part of a join from the token request on. */
export interface TokenPlan {
  /** Which token request; the room list's unless told. */
  request?(roomName: string): Promise<VoiceTokenResult>;
  /** What a refused token shows; null: nothing. */
  failure(result: RefusedToken): Notice | null;
  /** A request that threw is logged and shows this (null: nothing); without it the error goes on. */
  broken?: { text: string | null };
  landing: Landing;
  /** Shown once the room is listed and entered (or listed, for a join without a choice). */
  success?: string;
  /** Shown instead when the player chose another room while the token was on its way. */
  elsewhere?: string;
  /** The join is over, whatever came of it, while its session runs. */
  done?(): void;
}

export interface JoinPlan extends TokenPlan {
  /** The room asked for; a `resolve` step may name another. */
  roomName: string;
  /** Refuses the join before anything is sent. */
  refusal?: string;
  /** A room listed already is chosen instead, saying this; an idle one (no token) is replaced when told. */
  listed?: { text: string; replaceIdle?: boolean };
  /** Marks the join as under way; false: one is under way already, and this one does nothing. */
  start?(): boolean;
  /** false: the room is listed without becoming the player's choice. */
  choose?: boolean;
  connecting?: string;
  /**
   * Asked before the token: the room's real name, or what to show instead. The listed room is then looked
   * for under that name.
   */
  resolve?(): Promise<{ roomName: string } | { refusal: string }>;
}

/** Only a ban or another refusal carries words worth showing; do-not-disturb gets the generic text. */
export const carriedRefusal = (result: RefusedToken): string | undefined =>
  result.error === "banned" || result.error === "forbidden" ? result.message : undefined;

/** The room limit: a full list refuses a new room and says so. */
export function atRoomLimit(rooms: readonly RoomRecord[], showToast: ShowToast): boolean {
  if (rooms.length < MAX_ROOMS) return false;
  showToast(TEXTS.roomLimit(MAX_ROOMS), "error");
  return true;
}

const findListed = (rooms: JoinRooms, roomName: string) => rooms.state.rooms.find((room) => room.roomName === roomName);

/**
 * A join of a room that is listed: it is chosen. The player is told he is in it already only when he is (or
 * it waits for a click to connect again); from another room, into a listed room he can enter, he is told he
 * joined it.
 */
function chooseListed(rooms: JoinRooms, door: JoinDoor, plan: JoinPlan, listed: RoomRecord): void {
  const entered = rooms.state.activeRoomId !== listed.id && listed.token !== null;
  rooms.chooseRoom(listed.id);
  if (!entered || !plan.success) door.showToast(plan.listed!.text, "info");
  else door.showToast(plan.success, "success");
}

/** A full join; `plan` null: there is no signed-in player to join as. */
export async function joinRoom(rooms: JoinRooms, door: JoinDoor, plan: JoinPlan | null): Promise<void> {
  if (!door.token() || !plan) {
    door.setView("login");
    return;
  }
  if (plan.refusal) {
    door.showToast(plan.refusal, "error");
    return;
  }
  if (plan.listed && !plan.resolve) {
    const listed = findListed(rooms, plan.roomName);
    if (listed && (listed.token || !plan.listed.replaceIdle)) {
      chooseListed(rooms, door, plan, listed);
      return;
    }
    // Counted after the idle entry went: it is being replaced, so it must not hold a place.
    if (listed) rooms.removeRoom(listed.id, false);
  }
  if (atRoomLimit(rooms.state.rooms, door.showToast)) return;
  if (plan.start && !plan.start()) return;
  const join = rooms.beginJoin(plan.choose !== false);
  if (plan.connecting) door.showToast(plan.connecting, "info");
  let roomName = plan.roomName;
  if (plan.resolve) {
    const resolved = await plan.resolve();
    if (join.session.ended) return;
    if ("refusal" in resolved) {
      plan.done?.();
      door.showToast(resolved.refusal, "error");
      return;
    }
    roomName = resolved.roomName;
    const listed = plan.listed && findListed(rooms, roomName);
    if (plan.listed && listed) {
      plan.done?.();
      if (join.choice?.ended) return;
      chooseListed(rooms, door, plan, listed);
      return;
    }
  }
  await enterRoom(rooms, door, join, roomName, plan);
}

/** The token request of a join already begun, and what follows from its answer. */
export async function enterRoom(
  rooms: JoinRooms,
  door: JoinDoor,
  join: Join,
  roomName: string,
  plan: TokenPlan,
): Promise<void> {
  let result: VoiceTokenResult;
  try {
    result = await (plan.request ? plan.request(roomName) : rooms.getVoiceToken(roomName));
  } catch (error) {
    if (!plan.broken) throw error;
    if (join.session.ended) return;
    plan.done?.();
    door.logError("Error", error);
    if (plan.broken.text) door.showToast(plan.broken.text, "error");
    return;
  }
  if (join.session.ended) return;
  plan.done?.();
  if (!result.success) {
    const notice = plan.failure(result);
    if (notice) door.showToast(notice.text, notice.kind);
    return;
  }
  const { landing } = plan;
  if ("listed" in landing) {
    rooms.setRoomToken(landing.listed, result.token);
    const gone = !rooms.state.rooms.some((room) => room.id === landing.listed);
    if (!gone && !join.choice?.ended) rooms.setActiveRoomId(landing.listed);
    return;
  }
  const entered = rooms.settleJoin(join, landing.record(result.token, roomName));
  const text = entered || !join.choice ? plan.success : plan.elsewhere;
  if (text) door.showToast(text, "success");
}
