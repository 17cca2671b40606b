// The choice lists of the board and the create-post dialog, and how a post is shown.
import type { LfgScope } from "../foundation/api/lfg";
import type { Id, LfgPost, LfgVisibility } from "../foundation/api/wire";
import { TEXTS } from "./texts";

export type { LfgScope, LfgVisibility };

export interface Choice<T> {
  value: T;
  label: string;
}

export const OTHER_GAME = "other";

export const GAMES: ReadonlyArray<Choice<string>> = [
  { value: "Tarkov", label: "Escape from Tarkov" },
  { value: "Hunt", label: "Hunt: Showdown" },
  { value: "Squad", label: "Squad" },
  { value: "Arma 3", label: "Arma 3" },
  { value: "DayZ", label: "DayZ" },
  { value: "PUBG", label: "PUBG" },
  { value: "Rust", label: "Rust" },
  { value: "CS2", label: "Counter-Strike 2" },
  { value: "Valorant", label: "Valorant" },
  { value: "Apex", label: "Apex Legends" },
  { value: "Hell Let Loose", label: "Hell Let Loose" },
  { value: "Ready or Not", label: "Ready or Not" },
  { value: OTHER_GAME, label: TEXTS.otherGame },
];

export const SCOPES: ReadonlyArray<Choice<LfgScope>> = [
  { value: "my_vede", label: TEXTS.myClub },
  { value: "all_clubs", label: TEXTS.allClubs },
  { value: "all", label: TEXTS.allPosts },
];

export const VISIBILITIES: ReadonlyArray<Choice<LfgVisibility>> = [
  { value: "my_vede", label: TEXTS.onlyMyClub },
  { value: "all_clubs", label: TEXTS.allClubs },
  { value: "everyone", label: TEXTS.everyone },
];

export const TEAM_SIZES: ReadonlyArray<Choice<number>> = Array.from({ length: 9 }, (_, index) => {
  const total = index + 2;
  return { value: total, label: TEXTS.teamSizeChoice(total) };
});

export function scopeLabel(scope: string): string {
  return SCOPES.find((choice) => choice.value === scope)?.label ?? TEXTS.myClub;
}

export interface VisibilityBadge {
  label: string;
  color: string;
  background: string;
}

export function visibilityBadge(visibility: string): VisibilityBadge {
  if (visibility === "everyone")
    return { label: TEXTS.everyoneBadge, color: "#10b981", background: "rgba(16,185,129,0.15)" };
  if (visibility === "all_clubs")
    return { label: TEXTS.allClubs, color: "#6366f1", background: "rgba(99,102,241,0.15)" };
  return { label: TEXTS.myClub, color: "#9ca3af", background: "rgba(255,255,255,0.06)" };
}

/** The game room a post's join goes to when the club server names none in its answer. */
export const postRoomName = (roomName: string | undefined, authorId: Id): string => roomName || `vede-lfg-${authorId}`;

/** Players shown on a card: a post without a count has its author in the room. */
export const playersShown = (post: LfgPost): number => post.current_players ?? 1;
