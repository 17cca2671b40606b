/** Records of the club server as the client reads them; servers may send more members. */
export type Id = number | string;

const isId = (value: unknown): value is Id => typeof value === "number" || typeof value === "string";

/** Guest, club and post ids arrive as numbers or strings depending on where they were read. */
export const sameId = (a: unknown, b: unknown): boolean => isId(a) && isId(b) && String(a) === String(b);

export type PresenceStatus = "online" | "idle" | "dnd" | "invisible";

export interface Guest {
  id: Id;
  nickname: string;
  status?: PresenceStatus;
}

export interface Vede {
  id: Id;
  name: string;
}

/** Who may see a post. */
export type LfgVisibility = "my_vede" | "all_clubs" | "everyone";

/**
 * A looking-for-group post. The optimistic copy shown while a post is created has no `room_name`,
 * `has_password` or `vede_id`, and a post without `current_players` has its author alone in the room.
 */
export interface LfgPost {
  id: Id;
  game: string;
  map: string;
  team_size: number;
  current_players?: number;
  nickname: string;
  guest_id: Id;
  vede_id?: Id;
  vede_name?: string;
  visibility?: LfgVisibility;
  description?: string | null;
  manual_close?: boolean;
  has_password?: boolean;
  room_name?: string;
}

export interface VedeMember {
  id: Id;
  nickname: string;
  status?: PresenceStatus;
  pcNumber?: string;
  [member: string]: unknown;
}

export interface GameRoom {
  id: Id;
  livekit_room: string;
  game?: string;
}

export interface RoomStatus {
  participant_count: number;
  time_remaining_ms: number | null;
  status?: string;
  exists?: boolean;
}
