// Texts of the room panel and the sidebar that depend on the room.
import type { RoomRecord } from "../foundation/contracts";
import { WARNING_THRESHOLD_MS, formatCountdown } from "./roomStatusPoller";
import { TEXTS } from "./texts";
import { inlineName } from "../foundation/displayText";

export function panelTitle(room: RoomRecord | null): string {
  if (!room) return TEXTS.myRoom;
  if (room.isGameRoom) return TEXTS.panelGameRoom(room.gameName || TEXTS.teamSearch);
  return inlineName(room.displayName) || (room.isOwner ? TEXTS.myRoom : TEXTS.room);
}

export interface CountdownView {
  text: string;
  warning: boolean;
}

/** The header countdown, shown for game and private rooms while the timer runs. */
export function countdownView(room: RoomRecord | null, roomTimerMs: number | null): CountdownView | null {
  if (!room || roomTimerMs === null || !(room.isGameRoom || room.isPrivateRoom)) return null;
  const label = room.isPrivateRoom ? TEXTS.closesIn : TEXTS.waitingForPlayers;
  return { text: `${label} ${formatCountdown(roomTimerMs)}`, warning: roomTimerMs <= WARNING_THRESHOLD_MS };
}

export function participantCountText(count: number, roomCode?: string): string {
  return TEXTS.participantCount(count) + (roomCode ? TEXTS.roomCodeSuffix(roomCode.toUpperCase()) : "");
}
