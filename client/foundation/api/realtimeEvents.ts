/**
 * The events the club server pushes over the realtime channel, read once at the door: each has its name on
 * the wire, the payload features receive, and the one reader that turns what arrived into that payload.
 * A payload its reader refuses reaches no handler.
 */
import { isId, isRecord, pathSafeId, readCount, readPost, textOf, type Id, type LfgPost } from "./wire";

export interface PostPlayers {
  id: Id;
  current_players: number;
}

export interface ClosedPost {
  id: Id;
}

/** A member as a snapshot names them; `status` is passed on as the server wrote it. */
export interface MemberPresence {
  id: Id;
  nickname: string;
  status?: string;
}

export interface MembersSnapshot {
  members: MemberPresence[];
}

export interface MemberStatusChange {
  guestId: Id;
  nickname: string;
  status?: string;
  isOnline: boolean;
}

export interface RoomOccupancy {
  roomName: string;
  participantCount: number;
}

export interface RoomUserLeft {
  roomName: string;
  username?: string;
}

export interface RoomMuted {
  /** Who muted the player, when the server says so. */
  by?: string;
}

export interface HeadCount {
  count: number;
}

/** Each event by the handler name features implement, and the payload that handler receives. */
export interface RealtimeEvents {
  onNewPost: LfgPost;
  onUpdatePost: PostPlayers;
  onClosedPost: ClosedPost;
  onVedeMemberStatus: MemberStatusChange;
  onVedeMembersSnapshot: MembersSnapshot;
  onRoomParticipantsUpdate: RoomOccupancy;
  onRoomUserDisconnected: RoomUserLeft;
  onRoomMuted: RoomMuted;
  onOnlineCountUpdate: HeadCount;
  onVedeOnlineCountUpdate: HeadCount;
}

export type RealtimeEventName = keyof RealtimeEvents;

export type RealtimeHandlers = { [N in RealtimeEventName]: (payload: RealtimeEvents[N]) => void };

interface EventContract<T> {
  /** The event's name on the channel. */
  wire: string;
  /** The payload a handler may act on, or null for one it must not see. */
  read(payload: unknown): T | null;
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/**
 * A member as presence events name him: the id (one that can name his room), the nickname as a text (a
 * missing one is empty) and a status that is a non-empty text. A snapshot holds a club's worth of them:
 * one object each, nothing copied.
 */
function readPresence(value: unknown, idMember: "id" | "guestId"): MemberPresence | null {
  if (!isRecord(value)) return null;
  const id = pathSafeId(value[idMember]);
  if (id === undefined) return null;
  const nickname = textOf(value.nickname);
  const status = text(value.status);
  return status ? { id, nickname, status } : { id, nickname };
}

function readHeadCount(payload: unknown): HeadCount | null {
  const count = isRecord(payload) ? readCount(payload.count) : undefined;
  return count === undefined ? null : { count };
}

export const REALTIME_EVENTS: { [N in RealtimeEventName]: EventContract<RealtimeEvents[N]> } = {
  onNewPost: { wire: "lfg:new", read: (payload) => readPost(payload) ?? null },
  onUpdatePost: {
    wire: "lfg:update",
    read(payload) {
      if (!isRecord(payload) || !isId(payload.id)) return null;
      const players = readCount(payload.current_players);
      return players === undefined ? null : { id: payload.id, current_players: players };
    },
  },
  onClosedPost: {
    wire: "lfg:closed",
    read: (payload) => (isRecord(payload) && isId(payload.id) ? { id: payload.id } : null),
  },
  onVedeMemberStatus: {
    wire: "vede-member-status",
    read(payload) {
      // A member's id names his room: one that cannot is no member the client can list.
      const member = readPresence(payload, "guestId");
      if (!member) return null;
      const { id: guestId, ...fields } = member;
      return { guestId, ...fields, isOnline: (payload as Record<string, unknown>).isOnline === true };
    },
  },
  onVedeMembersSnapshot: {
    wire: "vede-members-snapshot",
    read(payload) {
      if (!isRecord(payload) || !Array.isArray(payload.members)) return null;
      const members: MemberPresence[] = [];
      for (const value of payload.members) {
        const member = readPresence(value, "id");
        if (member) members.push(member);
      }
      return { members };
    },
  },
  onRoomParticipantsUpdate: {
    wire: "room-participants-update",
    read(payload) {
      if (!isRecord(payload) || typeof payload.roomName !== "string") return null;
      const participantCount = readCount(payload.participantCount);
      return participantCount === undefined ? null : { roomName: payload.roomName, participantCount };
    },
  },
  onRoomUserDisconnected: {
    wire: "room-user-disconnected",
    read(payload) {
      if (!isRecord(payload) || typeof payload.roomName !== "string") return null;
      const username = text(payload.username);
      return username === undefined ? { roomName: payload.roomName } : { roomName: payload.roomName, username };
    },
  },
  // The notice is shown whatever came with it.
  onRoomMuted: {
    wire: "room:muted",
    read(payload) {
      const by = isRecord(payload) ? text(payload.by) : undefined;
      return by === undefined ? {} : { by };
    },
  },
  onOnlineCountUpdate: { wire: "online-count-update", read: readHeadCount },
  onVedeOnlineCountUpdate: { wire: "vede-online-count-update", read: readHeadCount },
};

export const REALTIME_EVENT_NAMES = Object.keys(REALTIME_EVENTS) as RealtimeEventName[];

/** Reads one arrival of an event and hands the payload to each of the handlers that take it, in order. */
export function deliver<N extends RealtimeEventName>(
  name: N,
  payload: unknown,
  handlers: ReadonlyArray<Partial<RealtimeHandlers> | undefined>,
): void {
  const read = REALTIME_EVENTS[name].read(payload);
  if (read === null) return;
  for (const handler of handlers) handler?.[name]?.(read);
}
