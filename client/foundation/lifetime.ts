/**
 * The lifetime of whatever a session, a room or one intent of the player starts: requests, timers,
 * media. Code that waits checks `ended` after every wait and stops once its lifetime is over; requests
 * take `signal`, so they are cancelled with it.
 */
export interface Lifetime {
  readonly ended: boolean;
  /** Aborts when the lifetime ends. */
  readonly signal: AbortSignal;
  /** Runs `fn` once when the lifetime ends (at once when it has); answers a function that cancels it. */
  onEnd(fn: () => void): () => void;
}

/** A lifetime its creator can end. */
export interface OwnedLifetime extends Lifetime {
  end(): void;
}

/** A new lifetime; with a parent it ends at the latest when the parent does. */
export function createLifetime(parent?: Lifetime): OwnedLifetime {
  const controller = new AbortController();
  const ends = new Set<() => void>();
  const lifetime: OwnedLifetime = {
    get ended() {
      return controller.signal.aborted;
    },
    signal: controller.signal,
    onEnd(fn) {
      if (controller.signal.aborted) {
        fn();
        return () => undefined;
      }
      ends.add(fn);
      return () => void ends.delete(fn);
    },
    end() {
      if (controller.signal.aborted) return;
      controller.abort();
      const waiting = [...ends];
      ends.clear();
      for (const fn of waiting) fn();
    },
  };
  if (parent) lifetime.onEnd(parent.onEnd(() => lifetime.end()));
  return lifetime;
}

/** A lifetime that is already over: what there is while nothing runs. */
export const ENDED: Lifetime = (() => {
  const lifetime = createLifetime();
  lifetime.end();
  return lifetime;
})();

/**
 * One lifetime at a time, as for the active room or the player's latest choice: starting the next one
 * ends the one before.
 */
export class Succession {
  private latest: OwnedLifetime | null = null;

  /** The lifetime now running, or an ended one. */
  current(): Lifetime {
    return this.latest ?? ENDED;
  }

  /** Ends the running lifetime and starts the next, within `parent` when given. */
  next(parent?: Lifetime): Lifetime {
    this.latest?.end();
    this.latest = createLifetime(parent);
    return this.latest;
  }

  end(): void {
    this.latest?.end();
    this.latest = null;
  }
}
