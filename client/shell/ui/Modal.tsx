// The frame every dialog shares: the backdrop ("modal-overlay") and the card ("modal") with its title.
// The card is a labelled modal dialog: the focus moves into it, Tab and Shift+Tab stay inside it, Escape
// and a click on the backdrop close it, and the focus goes back to where it was when it closes.
import { useId, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren, JSX } from "preact";
import { focusedElement, returnFocus, tabStops } from "./focus";

/** Backdrops of the open dialogs. Only the top one, the last in the page, answers keys. */
const openDialogs = new Set<HTMLElement>();

const isTop = (backdrop: HTMLElement) =>
  [...openDialogs].every(
    (other) =>
      other === backdrop ||
      !other.isConnected ||
      !(backdrop.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING),
  );

export interface ModalProps {
  title: string;
  /** Classes of the card besides "modal". */
  class?: string;
  /** Escape, a click on the backdrop. */
  onClose(): void;
  /** Off while the keys belong to something inside (a hotkey being recorded): no Escape, no Tab trap. */
  keys?: boolean;
  /** Makes the card a form. */
  onSubmit?(event: JSX.TargetedEvent<HTMLFormElement>): void;
  children: ComponentChildren;
}

/** Tab from the last stop goes to the first, Shift+Tab from the first to the last. */
function keepTabInside(event: KeyboardEvent, card: HTMLElement) {
  const stops = tabStops(card);
  const active = document.activeElement as HTMLElement | null;
  const index = active ? stops.indexOf(active) : -1;
  if (stops.length === 0) {
    event.preventDefault();
    card.focus();
  } else if (event.shiftKey && index <= 0) {
    event.preventDefault();
    stops[stops.length - 1].focus();
  } else if (!event.shiftKey && (index === -1 || index === stops.length - 1)) {
    event.preventDefault();
    stops[0].focus();
  }
}

export function Modal({ title, class: extra, onClose, keys = true, onSubmit, children }: ModalProps) {
  const titleId = useId();
  const overlay = useRef<HTMLDivElement>(null);
  const card = useRef<HTMLElement>(null);
  const [opener] = useState(focusedElement);
  const latest = useRef({ onClose, keys });
  latest.current = { onClose, keys };
  // A press that began on the card and was let go over the backdrop (selecting a field's text) is no click on it.
  const pressedOnCard = useRef(false);

  // At once when it is drawn, so that the keys that follow the opening one are the dialog's.
  useLayoutEffect(() => {
    const backdrop = overlay.current!;
    const dialog = card.current!;
    const enter = () => (tabStops(dialog)[0] ?? dialog).focus();
    openDialogs.add(backdrop);
    if (!dialog.contains(document.activeElement)) enter();
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTop(backdrop) || !latest.current.keys || event.defaultPrevented) return;
      if (event.key === "Escape") {
        event.preventDefault();
        latest.current.onClose();
      } else if (event.key === "Tab") {
        keepTabInside(event, dialog);
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (isTop(backdrop) && !backdrop.contains(event.target as Node)) enter();
    };
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("focusin", onFocusIn);
      openDialogs.delete(backdrop);
      returnFocus(opener, backdrop);
    };
  }, []);

  const cardProps = {
    ref: card,
    class: extra ? `modal ${extra}` : "modal",
    role: "dialog",
    "aria-modal": "true",
    "aria-labelledby": titleId,
    tabIndex: -1,
    onMouseDown: () => (pressedOnCard.current = true),
  } as const;
  const content = (
    <>
      <h2 class="modal-title" id={titleId}>
        {title}
      </h2>
      {children}
    </>
  );
  return (
    <div
      ref={overlay}
      class="modal-overlay"
      onClick={(event) => {
        const fromCard = pressedOnCard.current;
        pressedOnCard.current = false;
        if (event.target === event.currentTarget && !fromCard) latest.current.onClose();
      }}
    >
      {onSubmit ? (
        <form {...cardProps} ref={card as preact.Ref<HTMLFormElement>} onSubmit={onSubmit}>
          {content}
        </form>
      ) : (
        <div {...cardProps} ref={card as preact.Ref<HTMLDivElement>}>
          {content}
        </div>
      )}
    </div>
  );
}
