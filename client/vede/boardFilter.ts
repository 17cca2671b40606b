// The board's game filter: which posts it keeps and what the filter field suggests.
import type { LfgPost } from "../foundation/api/wire";
import { GAMES, OTHER_GAME } from "./lfgPost";

export interface Suggestion {
  /** What choosing it sets the filter to. */
  value: string;
  /** What the field then shows. */
  label: string;
  /** A title typed by a post's author rather than one of the games list (shown in grey). */
  custom: boolean;
}

const contains = (text: string, part: string) => text.toLowerCase().includes(part.toLowerCase());

export function filterPosts(posts: LfgPost[], gameFilter: string): LfgPost[] {
  return gameFilter ? posts.filter((post) => contains(post.game, gameFilter)) : posts;
}

/** Games of the list whose label holds the text, then typed titles of listed posts that hold it. */
export function gameSuggestions(text: string, posts: LfgPost[]): Suggestion[] {
  const known = GAMES.filter((game) => game.value !== OTHER_GAME);
  const listed = known
    .filter((game) => contains(game.label, text))
    .map((game) => ({ value: game.value, label: game.label, custom: false }));
  const custom: Suggestion[] = [];
  for (const post of posts) {
    const game = post.game;
    if (GAMES.some((entry) => entry.value === game) || !contains(game, text)) continue;
    if (!custom.some((entry) => entry.value === game)) custom.push({ value: game, label: game, custom: true });
  }
  return [...listed, ...custom];
}
