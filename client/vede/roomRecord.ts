// The room record and the naming rules of every room kind.
import type { RoomId, RoomRecord } from "../foundation/contracts";
import { TEXTS } from "./texts";
import { inlineName } from "../foundation/displayText";

export const MAX_ROOMS = 5;
export const OWN_ROOM_PREFIX = "vede-room-";
export const PRIVATE_ROOM_PREFIX = "vede-custom-";
export const ROOM_CODE_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
export const ROOM_CODE_LENGTH = 6;

export function personalRoomName(guestId: string | number): string {
  return OWN_ROOM_PREFIX + String(guestId);
}

export function privateRoomName(code: string): string {
  return PRIVATE_ROOM_PREFIX + code;
}

/** The owner may close a game room or a private room; leaving it only parks it. */
export const isClosableRoom = (room: RoomRecord): boolean =>
  room.isOwner && (!!room.isGameRoom || !!room.isPrivateRoom);

/** The record of the player's own room. */
export function ownRoomRecord(id: RoomId, roomName: string, token: string): RoomRecord {
  const displayName = TEXTS.myRoom;
  return { id, roomName, token, gameName: null, displayName, isOwner: true, participantCount: 0, participants: [] };
}

/** The record of a club member's own room, joined from the member list. */
export function memberRoomRecord(id: RoomId, roomName: string, token: string, memberName: string): RoomRecord {
  const displayName = memberName;
  return { id, roomName, token, gameName: null, displayName, isOwner: false, participantCount: 0, participants: [] };
}

/** The record of the game room of another player's post, joined from the board. */
export function joinedGameRoomRecord(
  id: RoomId,
  roomName: string,
  token: string,
  post: { game: string; nickname: string },
  gameRoomId: string | number | null,
): RoomRecord {
  return {
    id,
    roomName,
    token,
    gameName: post.game,
    displayName: post.nickname || post.game || "LFG",
    isOwner: false,
    participantCount: 0,
    participants: [],
    isGameRoom: true,
    gameRoomId,
  };
}

/** The record of a private room reached by its code; `id` is the list's own. */
export function privateRoomRecord(id: RoomId, code: string, token: string, isOwner: boolean): RoomRecord {
  return {
    id,
    roomName: privateRoomName(code),
    roomCode: code,
    token,
    gameName: null,
    displayName: TEXTS.privateRoomName(code.toUpperCase()),
    isOwner,
    isPrivateRoom: true,
    participantCount: 0,
    participants: [],
  };
}

/** The record of the game room of the player's own post, new (with a token) or restored (without). */
export function ownGameRoomRecord(
  id: RoomId,
  roomName: string,
  token: string | null,
  game: string,
  gameRoomId: string | number | null,
): RoomRecord {
  return {
    id,
    roomName,
    token,
    gameName: game,
    displayName: `${game} • LFG`,
    isOwner: true,
    participantCount: 0,
    participants: [],
    isGameRoom: true,
    gameRoomId,
  };
}

export function isValidRoomCode(code: string): boolean {
  return /^[a-z0-9]{6}$/.test(code);
}

/** What the join-by-code field keeps of a typed text: a–z and 0–9, lower case, at most 6. */
export function sanitizeRoomCode(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]/g, "")
    .slice(0, ROOM_CODE_LENGTH);
}

/** Six characters, each uniformly from the alphabet (rejection sampling keeps it unbiased). */
export function drawRoomCode(randomBytes: (count: number) => Uint8Array): string {
  const limit = 256 - (256 % ROOM_CODE_ALPHABET.length);
  let code = "";
  while (code.length < ROOM_CODE_LENGTH) {
    for (const byte of randomBytes(ROOM_CODE_LENGTH)) {
      if (byte < limit && code.length < ROOM_CODE_LENGTH) code += ROOM_CODE_ALPHABET[byte % ROOM_CODE_ALPHABET.length];
    }
  }
  return code;
}

/** Name shown in the sidebar for an entry other than the own-room item. */
export function sidebarRoomName(room: RoomRecord): string {
  if (room.isGameRoom) return TEXTS.sidebarGameRoom(room.gameName || TEXTS.teamSearch);
  return inlineName(room.displayName) || (room.isOwner ? TEXTS.myRoom : room.roomName);
}
