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
  const setup = () => {
    const fake = fakeAnimation();
    const delivered: number[][] = [];
    const batch = new FrameBatch<number>(createFrames(realTimers, fake.animation), (items) => delivered.push(items));
    return { ...fake, batch, delivered };
  };

  test("everything added before a frame is handed over at it, together and in order", () => {
    const { batch, frame, delivered, pending } = setup();
    for (let i = 0; i < 1000; i++) batch.add(i);
    expect(pending()).toBe(1);
    frame();
    expect(delivered).toEqual([Array.from({ length: 1000 }, (_, i) => i)]);
    batch.add(1000);
    frame();
    expect(delivered[1]).toEqual([1000]);
  });

  test("idle: after a batch no frame is asked for until something comes", () => {
    const { batch, frame, pending } = setup();
    batch.add(1);
    frame();
    expect([pending(), vi.getTimerCount()]).toEqual([0, 0]);
  });

  test("flush hands over at once and withdraws the frame; drop forgets", () => {
    const { batch, frame, delivered, pending } = setup();
    batch.add(1);
    batch.flush();
    expect(delivered).toEqual([[1]]);
    expect(pending()).toBe(0);
    batch.flush();
    batch.add(2);
    batch.drop();
    frame();
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(delivered).toEqual([[1]]);
  });
});
