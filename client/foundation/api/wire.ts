/** Records of the club server as the client reads them; servers may send more members. */
export type Id = number | string;

export const isId = (value: unknown): value is Id => typeof value === "number" || typeof value === "string";

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null;

// Ids and room names from the club server end up in room names and request paths: only plain words pass.
const PATH_WORD = /^[A-Za-z0-9_-]{1,128}$/;

/** An id that is safe in a room name or a path: a whole number, or a word of letters, digits, "-" and "_". */
export function pathSafeId(value: unknown): Id | undefined {
  if (typeof value === "number") return Number.isSafeInteger(value) && value >= 0 ? value : undefined;
  return typeof value === "string" && PATH_WORD.test(value) ? value : undefined;
}

export function pathSafeName(value: unknown): string | undefined {
  return typeof value === "string" && PATH_WORD.test(value) ? value : undefined;
}

/**
 * A text the server sent where the client shows one (a name, a label): a text as it is, a number in digits,
 * anything else none. `String(value)` would throw on an object whose "toString" is not a function.
 */
export const textOf = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

/** The largest head count the client keeps; anything above is shown as this. */
export const MAX_COUNT = 99999;

/** A count from the club server (people in a room, players online): a whole number, clamped to 0…MAX_COUNT. */
export function readCount(value: unknown): number | undefined {
  if (typeof value !== "number" || !Number.isInteger(value)) return undefined;
  return Math.min(Math.max(value, 0), MAX_COUNT);
}

/** Guest, club and post ids arrive as numbers or strings depending on where they were read. */
export const sameId = (a: unknown, b: unknown): boolean => isId(a) && isId(b) && String(a) === String(b);

export type PresenceStatus = "online" | "idle" | "dnd" | "invisible";

export const PRESENCE_STATUSES: readonly PresenceStatus[] = ["online", "idle", "dnd", "invisible"];

export const isPresenceStatus = (value: unknown): value is PresenceStatus =>
  (PRESENCE_STATUSES as readonly unknown[]).includes(value);

export interface Guest {
  id: Id;
  nickname: string;
  status?: PresenceStatus;
}

export interface Vede {
  id: Id;
  name: string;
}

/** The guest of a sign-in answer, or null unless it has a usable id and a text nickname. */
export function readGuest(value: unknown): Guest | null {
  if (!isRecord(value) || typeof value.nickname !== "string") return null;
  const id = pathSafeId(value.id);
  if (id === undefined) return null;
  return isPresenceStatus(value.status)
    ? { id, nickname: value.nickname, status: value.status }
    : { id, nickname: value.nickname };
}

/** The club of a sign-in answer, or null without a usable id; a name that is not a text is left empty. */
export function readVede(value: unknown): Vede | null {
  if (!isRecord(value)) return null;
  const id = pathSafeId(value.id);
  if (id === undefined) return null;
  return { id, name: typeof value.name === "string" ? value.name : "" };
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

/**
 * A post as the board keeps it, or undefined for something that cannot be shown or acted on. What the board
 * shows comes out as texts and flags of their own type; members the client does not read are passed on.
 */
export function readPost(value: unknown): LfgPost | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const raw = value as Record<string, unknown>;
  const id = pathSafeId(raw.id);
  const teamSize = readCount(raw.team_size);
  // The author's id names the room of a post without one.
  const guestId = pathSafeId(raw.guest_id);
  if (id === undefined || guestId === undefined || typeof raw.game !== "string" || teamSize === undefined) {
    return undefined;
  }
  const post = {
    ...raw,
    id,
    guest_id: guestId,
    team_size: teamSize,
    map: typeof raw.map === "string" ? raw.map : "",
    nickname: textOf(raw.nickname),
  } as LfgPost;
  const players = readCount(raw.current_players);
  if (players === undefined) delete post.current_players;
  else post.current_players = players;
  // A room name that could leave its path is treated as missing.
  if (raw.room_name !== undefined && pathSafeName(raw.room_name) === undefined) delete post.room_name;
  if (typeof raw.vede_name !== "string") delete post.vede_name;
  if (typeof raw.visibility !== "string") delete post.visibility;
  if (raw.has_password !== undefined) post.has_password = Boolean(raw.has_password);
  return post;
}

export const readPosts = (value: unknown): LfgPost[] =>
  Array.isArray(value) ? value.flatMap((item) => readPost(item) ?? []) : [];

export interface VedeMember {
  id: Id;
  nickname: string;
  /** As the server wrote it, when a text that is not empty. */
  status?: string;
  pcNumber?: string;
  [member: string]: unknown;
}

/**
 * A member of the club's member list, or undefined without an id that can name his room ("vede-room-{id}").
 * His name and PC label come out as texts; members the client does not read are kept.
 */
export function readMember(value: unknown): VedeMember | undefined {
  if (!isRecord(value)) return undefined;
  const id = pathSafeId(value.id);
  if (id === undefined) return undefined;
  const member: VedeMember = { ...value, id, nickname: textOf(value.nickname) };
  if (typeof value.status !== "string" || value.status === "") delete member.status;
  if (typeof value.pcNumber !== "string") delete member.pcNumber;
  return member;
}

export interface GameRoom {
  id: Id;
  livekit_room: string;
  game?: string;
}

/** A room's status answer as the client reads it. */
export interface RoomStatus {
  /** 0 when the answer has no whole-number count. */
  participant_count: number;
  /** Null when the answer has no finite time. */
  time_remaining_ms: number | null;
  status?: string;
  exists?: boolean;
}

/** The status answer of a game room or private room, or null for one that is not a record. */
export function readRoomStatus(value: unknown): RoomStatus | null {
  if (!isRecord(value)) return null;
  const time = value.time_remaining_ms;
  return {
    participant_count: readCount(value.participant_count) ?? 0,
    time_remaining_ms: typeof time === "number" && Number.isFinite(time) ? time : null,
    ...(typeof value.status === "string" ? { status: value.status } : {}),
    ...(typeof value.exists === "boolean" ? { exists: value.exists } : {}),
  };
}
