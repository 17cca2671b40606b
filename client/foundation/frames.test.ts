import { describe, expect, test, vi } from "vitest";
import { createFrames, FRAME_FALLBACK_MS, FrameBatch, type AnimationFrames } from "./frames";
import { quietFakeTimersEachTest } from "./testing";
import { realTimers } from "./timers";

/** Animation frames that come only when the test says so, as in a window that is shown or hidden. */
function fakeAnimation() {
  const waiting = new Map<number, () => void>();
  let next = 1;
  const animation: AnimationFrames = {
    requestAnimationFrame(callback) {
      waiting.set(next, callback);
      return next++;
    },
    cancelAnimationFrame: (handle) => void waiting.delete(handle),
  };
  const frame = () => {
    const due = [...waiting.values()];
    waiting.clear();
    for (const callback of due) callback();
  };
  return { animation, frame, pending: () => waiting.size };
}

quietFakeTimersEachTest();

describe("frames", () => {
  test("the work runs at the next frame, once, and the fallback timer is gone", () => {
    const { animation, frame } = fakeAnimation();
    const work = vi.fn();
    createFrames(realTimers, animation).request(work);
    expect(work).not.toHaveBeenCalled();
    frame();
    expect(work).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(work).toHaveBeenCalledTimes(1);
  });

  test("without frames (a hidden window) the fallback runs it, and the frame request is withdrawn", () => {
    const { animation, pending } = fakeAnimation();
    const work = vi.fn();
    createFrames(realTimers, animation).request(work);
    vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(work).toHaveBeenCalledTimes(1);
    expect(pending()).toBe(0);
  });

  test("a cancelled request runs nothing and leaves nothing waiting", () => {
    const { animation, frame, pending } = fakeAnimation();
    const work = vi.fn();
    createFrames(realTimers, animation).request(work)();
    frame();
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(work).not.toHaveBeenCalled();
    expect([pending(), vi.getTimerCount()]).toEqual([0, 0]);
  });
});

describe("a batch per frame", () => {
  const setup = (costMs = 0) => {
    const fake = fakeAnimation();
    let clock = 0;
    /** Each frame's items, as they were handed on. */
    const frames: number[][] = [[]];
    const batch = new FrameBatch<number>(
      createFrames(realTimers, fake.animation),
      (item) => {
        frames[frames.length - 1].push(item);
        clock += costMs;
      },
      { budgetMs: 8, now: () => clock },
    );
    const frame = () => {
      fake.frame();
      frames.push([]);
    };
    return { ...fake, frame, batch, frames };
  };

  test("everything added before a frame is handed on at it, in order", () => {
    const { batch, frame, frames, pending } = setup();
    for (let i = 0; i < 1000; i++) batch.add(i);
    expect(pending()).toBe(1);
    expect(frames).toEqual([[]]);
    frame();
    expect(frames[0]).toEqual(Array.from({ length: 1000 }, (_, i) => i));
    batch.add(1000);
    frame();
    expect(frames[1]).toEqual([1000]);
  });

  test("a burst longer than a frame's budget goes on at the next frames, in order, one at least each", () => {
    const { batch, frame, frames, pending } = setup(3);
    for (let i = 0; i < 7; i++) batch.add(i);
    frame();
    batch.add(7);
    frame();
    frame();
    expect(frames.slice(0, 3)).toEqual([
      [0, 1, 2],
      [3, 4, 5],
      [6, 7],
    ]);
    expect(pending()).toBe(0);
    const slow = setup(20);
    slow.batch.add(1);
    slow.batch.add(2);
    slow.frame();
    expect(slow.frames[0]).toEqual([1]);
  });

  test("idle: after a batch no frame is asked for until something comes", () => {
    const { batch, frame, pending } = setup();
    batch.add(1);
    frame();
    expect([pending(), vi.getTimerCount()]).toEqual([0, 0]);
  });

  test("flush hands everything on at once, over any budget, and withdraws the frame; drop forgets", () => {
    const { batch, frame, frames, pending } = setup(5);
    for (let i = 0; i < 5; i++) batch.add(i);
    batch.flush();
    expect(frames[0]).toEqual([0, 1, 2, 3, 4]);
    expect(pending()).toBe(0);
    batch.add(5);
    batch.drop();
    frame();
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(frames.flat()).toEqual([0, 1, 2, 3, 4]);
  });

  test("an item whose handling throws is not handed on again, and the rest go on at the next frame", () => {
    const fake = fakeAnimation();
    const handed: number[] = [];
    const batch = new FrameBatch<number>(createFrames(realTimers, fake.animation), (item) => {
      handed.push(item);
      if (item === 1) throw new Error("broken");
    });
    [1, 2].forEach((item) => batch.add(item));
    expect(() => fake.frame()).toThrow("broken");
    fake.frame();
    expect(handed).toEqual([1, 2]);
  });
});
