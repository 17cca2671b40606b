import { describe, expect, test, vi } from "vitest";
import { runPeriodically } from "./periodic";
import { quietFakeTimersEachTest } from "./testing";
import { realTimers } from "./timers";

quietFakeTimersEachTest();

describe("a periodic task", () => {
  test("runs now and every interval while each run finishes in time", async () => {
    const task = vi.fn(() => Promise.resolve());
    const stop = runPeriodically(realTimers, 5000, task);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(15000);
    expect(task).toHaveBeenCalledTimes(4);
    stop();
    await vi.advanceTimersByTimeAsync(15000);
    expect(task).toHaveBeenCalledTimes(4);
  });

  test("skips its turns while the previous run hangs, and goes on once it settles", async () => {
    let settle: () => void = () => undefined;
    const task = vi.fn(() => new Promise<void>((resolve) => (settle = resolve)));
    runPeriodically(realTimers, 5000, task);
    await vi.advanceTimersByTimeAsync(30000);
    expect(task).toHaveBeenCalledTimes(1);
    settle();
    await vi.advanceTimersByTimeAsync(5000);
    expect(task).toHaveBeenCalledTimes(2);
  });

  test("a failed run does not stop the turns; without `immediately` the first run waits an interval", async () => {
    const task = vi.fn(() => Promise.reject(new Error("down")));
    runPeriodically(realTimers, 1000, task, { immediately: false });
    expect(task).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(3000);
    expect(task).toHaveBeenCalledTimes(3);
  });
});
