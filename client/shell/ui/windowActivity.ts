// Endless animations (the club-name pulse, spinners, the countdown's warning pulse) run only while the
// window is in front: each of their steps makes the engine draw and present a frame, and while a game holds
// the focus that is up to a core's worth of work nobody sees. They hold where they are and go on from there
// when the window comes back. Short animations (a toast sliding in) are left alone: they end by themselves.

export interface WindowView {
  visibilityState: DocumentVisibilityState;
  hasFocus: boolean;
}

/** Someone may be looking: the window is shown and has the input focus. */
export const isWindowActive = ({ visibilityState, hasFocus }: WindowView): boolean =>
  visibilityState === "visible" && hasFocus;

/** Whether the window `win` is active now. */
export const windowIsActive = (win: Window): boolean =>
  isWindowActive({ visibilityState: win.document.visibilityState, hasFocus: win.document.hasFocus() });

/** Calls `changed` whenever `win` may have come to the front or left it; answers a function that stops. */
export function onWindowActivityChange(win: Window, changed: () => void): () => void {
  win.addEventListener("focus", changed);
  win.addEventListener("blur", changed);
  win.document.addEventListener("visibilitychange", changed);
  return () => {
    win.removeEventListener("focus", changed);
    win.removeEventListener("blur", changed);
    win.document.removeEventListener("visibilitychange", changed);
  };
}

/** The part of an animation this module uses (CSS animations are Web Animations). */
export interface HoldableAnimation {
  readonly effect: { getComputedTiming(): { iterations?: number } } | null;
  readonly playState: AnimationPlayState;
  pause(): void;
  play(): void;
}

export const isEndless = (animation: HoldableAnimation): boolean =>
  animation.effect?.getComputedTiming().iterations === Infinity;

/** Holds every endless animation while the window is inactive and lets it go on once it is active. */
export function holdEndlessAnimations(animations: Iterable<HoldableAnimation>, active: boolean): void {
  for (const animation of animations) {
    if (!isEndless(animation)) continue;
    if (!active && animation.playState === "running") animation.pause();
    if (active && animation.playState === "paused") animation.play();
  }
}

/**
 * Follows the window's focus and visibility. Animations that start while it is inactive (a spinner, the
 * warning pulse of a countdown that runs out behind a game) are held as they start. Answers a function that
 * stops following.
 */
export function watchWindowActivity(win: Window = window): () => void {
  const doc = win.document;
  const update = () => holdEndlessAnimations(doc.getAnimations(), windowIsActive(win));
  const started = () => {
    if (!windowIsActive(win)) holdEndlessAnimations(doc.getAnimations(), false);
  };
  const stopFollowing = onWindowActivityChange(win, update);
  doc.addEventListener("animationstart", started);
  update();
  return () => {
    stopFollowing();
    doc.removeEventListener("animationstart", started);
  };
}
