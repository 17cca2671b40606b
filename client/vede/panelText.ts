// Texts of the room panel and the sidebar that depend on the room.
import type { RoomRecord } from "./roomRecord";
import { WARNING_THRESHOLD_MS, formatCountdown } from "./roomStatusPoller";

export function panelTitle(room: RoomRecord | null): string {
  if (!room) return "Моя комната";
  if (room.isGameRoom) return `${room.gameName || "Поиск команды"} — Игровая комната`;
  return room.displayName || (room.isOwner ? "Моя комната" : "Комната");
}

export interface CountdownView {
  text: string;
  warning: boolean;
}

/** The header countdown, shown for game and private rooms while the timer runs. */
export function countdownView(room: RoomRecord | null, roomTimerMs: number | null): CountdownView | null {
  if (!room || roomTimerMs === null || !(room.isGameRoom || room.isPrivateRoom)) return null;
  const label = room.isPrivateRoom ? "Закрытие через" : "Ожидание участников";
  return { text: `${label} ${formatCountdown(roomTimerMs)}`, warning: roomTimerMs <= WARNING_THRESHOLD_MS };
}

export function participantCountText(count: number, roomCode?: string): string {
  return `${count} участников` + (roomCode ? ` • Код: ${roomCode.toUpperCase()}` : "");
}
