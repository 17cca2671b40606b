// Where keyboard focus may go inside a dialog or menu, and giving it back when one closes.

const CANDIDATES = "button, input, select, textarea, a[href], [tabindex]";

/** The elements Tab stops at inside `container`, in document order. */
export function tabStops(container: Element): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === "hidden") &&
      element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility !== "hidden",
  );
}

/** The element that has the focus now, when it is one that can take it back later. */
export function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/**
 * Gives the focus back to `opener` after `closing` went away, unless the player has already put it
 * somewhere else (a click outside a menu lands where it was aimed).
 */
export function returnFocus(opener: HTMLElement | null, closing: Element | null): void {
  const active = document.activeElement;
  const lost = !active || active === document.body || (closing?.contains(active) ?? false);
  if (lost && opener?.isConnected) opener.focus();
}
