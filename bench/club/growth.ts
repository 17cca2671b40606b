// What one more player costs the listener: the slope of a figure over the room's size, one slope per
// measuring window (the same window of every size in one run), so that the spread shows how far the
// windows agree. The program's own part is its slope less its floor's, window by window.
import { slope } from "../lib/stats.mjs";

/** A figure's values at each size: the same index is the same run and window at every size. */
export type BySize = Array<{ players: number; values: number[] }>;

/** One slope per window that every size has; none with fewer than two sizes. */
export function growth(bySize: BySize): number[] {
  if (bySize.length < 2) return [];
  const windows = Math.min(...bySize.map(({ values }) => values.length));
  const xs = bySize.map(({ players }) => players);
  return Array.from({ length: windows }, (_, i) =>
    slope(
      xs,
      bySize.map(({ values }) => values[i]),
    ),
  );
}

/** Window by window, what one slope has above another. */
export const above = (a: number[], b: number[]): number[] =>
  a.slice(0, Math.min(a.length, b.length)).map((value, i) => value - b[i]);

/** Every other player of the N − 1 others speaks (players 1, 3, 5, …). */
export const speakersOf = (n: number): number => Math.ceil((n - 1) / 2);
