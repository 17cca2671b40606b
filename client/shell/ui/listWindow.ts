// A long list drawn in a window: only the rows in sight of its scrolling area, and a few on either side,
// are in the document; the list keeps the height of all of them, so that scrolling reaches every row.
import { useLayoutEffect, useState } from "preact/hooks";
import type { RefObject } from "preact";

/** Rows drawn beyond each edge of the area in sight: the next row to Tab to is always there. */
export const OVERSCAN_ROWS = 8;
/** Rows drawn while the area has no size yet (not laid out, or nothing to measure). */
export const UNMEASURED_ROWS = 50;

/** The rows drawn: from `first` up to, not including, `last`. */
export interface ListWindow {
  first: number;
  last: number;
}

/** Where the list stands in its scrolling area, in pixels. */
export interface ListView {
  /** How far the area is scrolled. */
  scrollTop: number;
  /** The height of the area in sight; 0 when it has not been laid out. */
  height: number;
  /** The top of the list within the area's content. */
  listTop: number;
}

export function listWindow(view: ListView, count: number, pitch: number, overscan = OVERSCAN_ROWS): ListWindow {
  if (view.height <= 0 || pitch <= 0) return { first: 0, last: Math.min(count, UNMEASURED_ROWS) };
  const top = view.scrollTop - view.listTop;
  const first = Math.min(Math.max(Math.floor(top / pitch) - overscan, 0), count);
  const last = Math.min(Math.max(Math.ceil((top + view.height) / pitch) + overscan, first), count);
  return { first, last };
}

/**
 * The window of a list of `count` rows, one every `pitch` pixels, inside the scrolling `area`; it follows
 * scrolling and changes of the area's size, and draws again only when the rows to draw change.
 */
export function useListWindow(
  area: RefObject<HTMLElement>,
  list: RefObject<HTMLElement>,
  count: number,
  pitch: number,
): ListWindow {
  const [shown, setShown] = useState(() => listWindow({ scrollTop: 0, height: 0, listTop: 0 }, count, pitch));
  useLayoutEffect(() => {
    const box = area.current;
    const rows = list.current;
    if (!box || !rows) return;
    const measure = () => {
      const listTop = rows.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
      const next = listWindow({ scrollTop: box.scrollTop, height: box.clientHeight, listTop }, count, pitch);
      setShown((current) => (current.first === next.first && current.last === next.last ? current : next));
    };
    measure();
    box.addEventListener("scroll", measure, { passive: true });
    const resizes = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    resizes?.observe(box);
    return () => {
      box.removeEventListener("scroll", measure);
      resizes?.disconnect();
    };
  }, [area, list, count, pitch]);
  // The list may have shrunk since the window was measured.
  return { first: Math.min(shown.first, count), last: Math.min(shown.last, count) };
}
