import { describe, expect, test, vi } from "vitest";
import { createLifetime, ENDED, Succession } from "./lifetime";

describe("a lifetime", () => {
  test("ending it aborts its signal and runs each end callback once", () => {
    const lifetime = createLifetime();
    const ends = vi.fn();
    lifetime.onEnd(ends);
    expect(lifetime.ended).toBe(false);
    lifetime.end();
    lifetime.end();
    expect(lifetime.ended).toBe(true);
    expect(lifetime.signal.aborted).toBe(true);
    expect(ends).toHaveBeenCalledTimes(1);
  });

  test("a callback added after the end runs at once; a cancelled one never runs", () => {
    const lifetime = createLifetime();
    const cancelled = vi.fn();
    lifetime.onEnd(cancelled)();
    lifetime.end();
    const late = vi.fn();
    lifetime.onEnd(late);
    expect(late).toHaveBeenCalledTimes(1);
    expect(cancelled).not.toHaveBeenCalled();
    expect(ENDED.ended).toBe(true);
  });

  test("a child ends with its parent, not the other way round", () => {
    const parent = createLifetime();
    const first = createLifetime(parent);
    first.end();
    expect(parent.ended).toBe(false);
    const second = createLifetime(parent);
    parent.end();
    expect(second.ended).toBe(true);
    expect(createLifetime(parent).ended).toBe(true);
  });
});

describe("a succession", () => {
  test("the next lifetime ends the one before; ending the parent ends the current one", () => {
    const session = createLifetime();
    const intents = new Succession();
    expect(intents.current().ended).toBe(true);
    const first = intents.next(session);
    const second = intents.next(session);
    expect(first.ended).toBe(true);
    expect(second.ended).toBe(false);
    expect(intents.current()).toBe(second);
    session.end();
    expect(second.ended).toBe(true);
    intents.end();
    expect(intents.current().ended).toBe(true);
  });
});
