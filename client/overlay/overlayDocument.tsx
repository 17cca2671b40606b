// What the host calls in the overlay document: it shows the window, calls showOverlay, and later hideOverlay
// before hiding the window again. Each call draws the document anew from its state; a repeated request for
// the state drawn changes nothing in the page, so it costs no new frame.
import { render } from "preact";
import { OVERLAY_LAYOUT } from "../foundation/overlayLayout";
import { Badge, type BadgeState } from "./Badge";

declare global {
  interface Window {
    showOverlay(muted: boolean): void;
    hideOverlay(): void;
  }
}

/** The sizes and timings the style sheet takes from the layout file, which the host's window reads too. */
function applyLayout(root: HTMLElement): void {
  root.style.setProperty("--overlay-badge-diameter", `${OVERLAY_LAYOUT.badgeDiameter}px`);
  root.style.setProperty("--overlay-fade", `${OVERLAY_LAYOUT.fadeMs}ms`);
}

/** Defines the functions the host calls on `win` and draws into `root` (the body of the overlay's page). */
export function installOverlay(win: Window, root: HTMLElement = win.document.body): void {
  applyLayout(win.document.documentElement);
  let badge: BadgeState = { visible: false, muted: null };
  const draw = () => render(<Badge {...badge} />, root);

  win.showOverlay = (muted) => {
    badge = { visible: true, muted: !!muted };
    draw();
  };
  win.hideOverlay = () => {
    badge = { ...badge, visible: false };
    draw();
  };
  draw();
}
