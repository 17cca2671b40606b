// Deferred work run once per frame: at the next animation frame, or after a short timer when no frame comes
// (the window hidden or in the tray, where the engine draws nothing). A frame is asked for only while there
// is work, so an idle page requests none.
import { realTimers, type Timers } from "./timers";

/** Frames come about every 16 ms while the window is shown; a hidden one gets none. */
export const FRAME_FALLBACK_MS = 100;

export interface Frames {
  /** Runs `work` once, at the next frame or after the fallback; answers a function that cancels it. */
  request(work: () => void): () => void;
}

export interface AnimationFrames {
  requestAnimationFrame(callback: () => void): number;
  cancelAnimationFrame(handle: number): void;
}

export function createFrames(
  timers: Timers = realTimers,
  animation: AnimationFrames = globalThis as unknown as AnimationFrames,
): Frames {
  return {
    request(work) {
      let done = false;
      const run = () => {
        if (done) return;
        cancel();
        work();
      };
      const frame = animation.requestAnimationFrame(run);
      const fallback = timers.setTimeout(run, FRAME_FALLBACK_MS);
      const cancel = () => {
        done = true;
        animation.cancelAnimationFrame(frame);
        timers.clearTimeout(fallback);
      };
      return cancel;
    },
  };
}

/** What a frame gives to handing items on; the rest wait for the next frame, so that no task grows long. */
const FRAME_BUDGET_MS = 8;

export interface BatchOptions {
  /** Milliseconds of handing on a frame may take; the items left go on at the next frame. */
  budgetMs?: number;
  /** A clock with sub-millisecond steps. */
  now?: () => number;
}

/**
 * Items gathered between frames and handed on, in arrival order, at the next frame, as many as its budget
 * allows (at least one). `flush` hands every one on at once (before something that must come after them);
 * `drop` forgets them.
 */
export class FrameBatch<T> {
  private items: T[] = [];
  private cancel: (() => void) | null = null;
  private readonly budgetMs: number;
  private readonly now: () => number;

  constructor(
    private readonly frames: Frames,
    private readonly deliver: (item: T) => void,
    options: BatchOptions = {},
  ) {
    this.budgetMs = options.budgetMs ?? FRAME_BUDGET_MS;
    this.now = options.now ?? (() => performance.now());
  }

  add(item: T): void {
    this.items.push(item);
    this.request();
  }

  flush(): void {
    this.hand(Infinity);
  }

  drop(): void {
    this.cancel?.();
    this.cancel = null;
    this.items = [];
  }

  private request(): void {
    this.cancel ??= this.frames.request(() => {
      this.cancel = null;
      this.hand(this.budgetMs);
    });
  }

  private hand(budgetMs: number): void {
    this.cancel?.();
    this.cancel = null;
    const start = this.now();
    let handed = 0;
    try {
      while (handed < this.items.length && (handed === 0 || this.now() - start < budgetMs)) {
        this.deliver(this.items[handed++]);
      }
    } finally {
      this.items = this.items.slice(handed);
      if (this.items.length > 0) this.request();
    }
  }
}
