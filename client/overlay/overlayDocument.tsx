// What the host calls in the overlay document: it shows the window, calls showOverlay, and later hideOverlay
// before hiding the window again; showSpeakers draws who speaks below the badge and answers how wide each
// row came out, so that the host can size the window to it. Each call draws the document anew from its
// state; a repeated request for the state drawn changes nothing in the page, so it costs no new frame.
import { render } from "preact";
import { OVERLAY_LAYOUT } from "../foundation/overlayLayout";
import { Badge, type BadgeState } from "./Badge";
import { Speakers } from "./Speakers";

declare global {
  interface Window {
    showOverlay(muted: boolean): void;
    hideOverlay(): void;
    /** Answers the rows' widths in CSS pixels, as a JSON array. */
    showSpeakers(names: string[]): string;
  }
}

/** The sizes and timings the style sheet takes from the layout file, which the host's window reads too. */
function applyLayout(root: HTMLElement): void {
  const px = (value: number) => `${value}px`;
  const layout = OVERLAY_LAYOUT;
  const properties: Record<string, string> = {
    "--overlay-window-size": px(layout.windowSize),
    "--overlay-badge-diameter": px(layout.badgeDiameter),
    "--overlay-inset": px((layout.windowSize - layout.badgeDiameter) / 2),
    "--overlay-fade": `${layout.fadeMs}ms`,
    "--overlay-speaker-height": px(layout.speakerHeight),
    "--overlay-speaker-gap": px(layout.speakerGap),
    "--overlay-speaker-max-width": px(layout.speakerMaxWidth),
  };
  for (const [name, value] of Object.entries(properties)) root.style.setProperty(name, value);
}

/** Defines the functions the host calls on `win` and draws into `root` (the body of the overlay's page). */
export function installOverlay(win: Window, root: HTMLElement = win.document.body): void {
  applyLayout(win.document.documentElement);
  let badge: BadgeState = { visible: false, muted: null };
  let speakers: readonly string[] = [];
  const draw = () =>
    render(
      <>
        <Badge {...badge} />
        <Speakers names={speakers} />
      </>,
      root,
    );

  win.showOverlay = (muted) => {
    badge = { visible: true, muted: !!muted };
    draw();
  };
  win.hideOverlay = () => {
    badge = { ...badge, visible: false };
    draw();
  };
  win.showSpeakers = (names) => {
    speakers = Array.isArray(names) ? names.slice(0, OVERLAY_LAYOUT.speakers).map(String) : [];
    draw();
    const rows = root.querySelectorAll(".overlay-speaker");
    return JSON.stringify(Array.from(rows, (row) => Math.ceil(row.getBoundingClientRect().width)));
  };
  draw();
}
