/**
 * Menus close on a click outside them. Each open menu (or each menu view, for its whole life) asks for
 * this once instead of the controller knowing what menus exist and how they are drawn.
 */

/**
 * `close` runs for each click that reaches the document outside the element `inside()` gives at that
 * moment (for any click without one). Returns the release.
 */
export type DismissOnClick = (close: () => void, inside?: () => Element | null) => () => void;

export interface Dismissal {
  dismissOnClick: DismissOnClick;
  dispose(): void;
}

export function createDismissal(doc: Document): Dismissal {
  const closers = new Set<{ close(): void; inside?: () => Element | null }>();
  const onClick = (event: Event) => {
    const target = event.target instanceof Node ? event.target : null;
    for (const closer of [...closers]) {
      const inside = closer.inside?.();
      if (!inside || !target || !inside.contains(target)) closer.close();
    }
  };
  doc.addEventListener("click", onClick);
  return {
    dismissOnClick(close, inside) {
      const closer = { close, inside };
      closers.add(closer);
      return () => void closers.delete(closer);
    },
    dispose() {
      doc.removeEventListener("click", onClick);
      closers.clear();
    },
  };
}
