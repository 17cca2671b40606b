// What every small menu of the client does with the keyboard: the focus moves to its current (or first)
// item when it opens, the arrow keys, Home and End move between items, Escape closes it and Tab leaves
// it; the focus goes back to what opened it. Its items carry role "menuitem" or "menuitemradio".
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { JSX } from "preact";
import { focusedElement, returnFocus } from "./focus";

const ITEMS = "[role=menuitem], [role=menuitemradio]";

const itemsOf = (menu: Element) =>
  [...menu.querySelectorAll<HTMLElement>(ITEMS)].filter((item) => !(item as HTMLButtonElement).disabled);

export interface MenuKeys {
  ref: preact.RefObject<HTMLDivElement>;
  onKeyDown(event: JSX.TargetedKeyboardEvent<HTMLElement>): void;
  /** An item's action: the focus goes back, the menu closes, then the action runs. */
  choose(action: () => void): () => void;
}

/** Keyboard behaviour of a menu that is shown while its component is mounted; `onClose` hides it. */
export function useMenuKeys(onClose: () => void): MenuKeys {
  const ref = useRef<HTMLDivElement>(null);
  const [opener] = useState(focusedElement);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  // At once when it is drawn, so that a key pressed right after the opening one lands in the menu.
  useLayoutEffect(() => {
    const menu = ref.current!;
    showWhole(menu);
    const items = itemsOf(menu);
    (items.find((item) => item.getAttribute("aria-checked") === "true") ?? items[0])?.focus();
    return () => returnFocus(opener, menu);
  }, []);

  const close = () => {
    if (opener?.isConnected) opener.focus();
    latestClose.current();
  };
  return {
    ref,
    onKeyDown(event) {
      const items = itemsOf(ref.current!);
      const index = items.indexOf(document.activeElement as HTMLElement);
      const moveTo = (next: number) => {
        event.preventDefault();
        items[(next + items.length) % items.length]?.focus();
      };
      if (event.key === "ArrowDown") moveTo(index + 1);
      else if (event.key === "ArrowUp") moveTo(index < 0 ? -1 : index - 1);
      else if (event.key === "Home") moveTo(0);
      else if (event.key === "End") moveTo(-1);
      else if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        close();
      } else if (event.key === "Tab") {
        // Back on the opener first, so that Tab goes on from there.
        close();
      }
    },
    choose: (action) => () => {
      close();
      action();
    },
  };
}

/** A list that drops out of its anchor near the bottom of a scrolled region is scrolled into sight whole. */
const showWhole = (element: Element) => element.scrollIntoView?.({ block: "nearest" });

/** `showWhole` for a list that is drawn while `shown` is true, once each time it appears. */
export function useShownWhole(ref: preact.RefObject<HTMLElement>, shown: boolean): void {
  useLayoutEffect(() => {
    if (shown && ref.current) showWhole(ref.current);
  }, [shown]);
}

/** The Menu key and Shift+F10 open an element's context menu, as the right mouse button does. */
export const isContextMenuKey = (event: KeyboardEvent) =>
  event.key === "ContextMenu" || (event.shiftKey && event.key === "F10");

/** Where a context menu opened from the keyboard appears: under the element, a little in from its left. */
export function menuPointUnder(element: Element): { x: number; y: number } {
  const box = element.getBoundingClientRect();
  return { x: box.left + 8, y: box.bottom };
}

/** Moves a menu placed at a point back inside the window when it would stick out at the right or bottom. */
export function useInsideWindow(ref: preact.RefObject<HTMLElement>, x: number, y: number): void {
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const { width, height } = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(0, Math.min(x, window.innerWidth - width))}px`;
    menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - height))}px`;
  }, [x, y]);
}
