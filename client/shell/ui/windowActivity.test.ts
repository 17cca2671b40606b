import { afterEach, describe, expect, test } from "vitest";
import { holdEndlessAnimations, isWindowActive, watchWindowActivity, type HoldableAnimation } from "./windowActivity";

/** An animation that records its play state; `iterations` Infinity for an endless one. */
function fakeAnimation(iterations: number, playState: AnimationPlayState = "running") {
  const animation = {
    effect: { getComputedTiming: () => ({ iterations }) },
    playState,
    pause: () => void (animation.playState = "paused"),
    play: () => void (animation.playState = "running"),
  } satisfies HoldableAnimation;
  return animation;
}

describe("whether the window is active", () => {
  test.each([
    { visibilityState: "visible", hasFocus: true, active: true },
    { visibilityState: "visible", hasFocus: false, active: false },
    { visibilityState: "hidden", hasFocus: true, active: false },
    { visibilityState: "hidden", hasFocus: false, active: false },
  ] as const)("$visibilityState with focus $hasFocus: active $active", ({ active, ...view }) => {
    expect(isWindowActive(view)).toBe(active);
  });
});

describe("holding endless animations", () => {
  const endless = Infinity;
  test.each([
    {
      title: "an endless one is held when the window goes inactive",
      iterations: endless,
      from: "running",
      active: false,
      to: "paused",
    },
    {
      title: "a held endless one goes on when the window is active",
      iterations: endless,
      from: "paused",
      active: true,
      to: "running",
    },
    {
      title: "a running endless one runs on while active",
      iterations: endless,
      from: "running",
      active: true,
      to: "running",
    },
    {
      title: "a finished endless one is left alone",
      iterations: endless,
      from: "finished",
      active: true,
      to: "finished",
    },
    {
      title: "a short one (a toast sliding in) runs on while inactive",
      iterations: 1,
      from: "running",
      active: false,
      to: "running",
    },
    { title: "a paused short one is not started", iterations: 1, from: "paused", active: true, to: "paused" },
  ] as const)("$title", ({ iterations, from, active, to }) => {
    const animation = fakeAnimation(iterations, from);
    holdEndlessAnimations([animation], active);
    expect(animation.playState).toBe(to);
  });
});

describe("following the window", () => {
  let stop = () => {};
  afterEach(() => stop());

  /** The document's focus, visibility and animations as the engine would report them. */
  function fakeWindow(animations: HoldableAnimation[]) {
    const view = { hasFocus: true, visibilityState: "visible" as DocumentVisibilityState };
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => view.visibilityState });
    document.hasFocus = () => view.hasFocus;
    document.getAnimations = () => animations as unknown as Animation[];
    return view;
  }

  test("another window takes the focus, the own window gets it back, then is hidden", () => {
    const pulse = fakeAnimation(Infinity);
    const view = fakeWindow([pulse]);
    stop = watchWindowActivity(window);
    expect(pulse.playState).toBe("running");

    view.hasFocus = false;
    window.dispatchEvent(new Event("blur"));
    expect(pulse.playState).toBe("paused");

    view.hasFocus = true;
    window.dispatchEvent(new Event("focus"));
    expect(pulse.playState).toBe("running");

    view.visibilityState = "hidden";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(pulse.playState).toBe("paused");
  });

  test("a window that is already inactive when following starts is held at once", () => {
    const pulse = fakeAnimation(Infinity);
    fakeWindow([pulse]).hasFocus = false;
    stop = watchWindowActivity(window);
    expect(pulse.playState).toBe("paused");
  });

  test("a spinner that starts while the window is inactive is held as it starts; a toast's slide runs", () => {
    const animations: HoldableAnimation[] = [];
    const view = fakeWindow(animations);
    view.hasFocus = false;
    stop = watchWindowActivity(window);
    const spinner = fakeAnimation(Infinity);
    const toast = fakeAnimation(1);
    animations.push(spinner, toast);
    document.body.dispatchEvent(new Event("animationstart", { bubbles: true }));
    expect(spinner.playState).toBe("paused");
    expect(toast.playState).toBe("running");
  });

  test("once stopped it follows nothing", () => {
    const pulse = fakeAnimation(Infinity);
    const view = fakeWindow([pulse]);
    watchWindowActivity(window)();
    view.hasFocus = false;
    window.dispatchEvent(new Event("blur"));
    expect(pulse.playState).toBe("running");
  });
});
