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

/**
 * Items gathered between frames and handed over together, in arrival order, once per frame. `flush` hands
 * them over at once (before something that must come after them); `drop` forgets them.
 */
export class FrameBatch<T> {
  private items: T[] = [];
  private cancel: (() => void) | null = null;

  constructor(
    private readonly frames: Frames,
    private readonly deliver: (items: T[]) => void,
  ) {}

  add(item: T): void {
    this.items.push(item);
    this.cancel ??= this.frames.request(() => {
      this.cancel = null;
      this.flush();
    });
  }

  flush(): void {
    this.cancel?.();
    this.cancel = null;
    const items = this.items;
    this.items = [];
    if (items.length > 0) this.deliver(items);
  }

  drop(): void {
    this.cancel?.();
    this.cancel = null;
    this.items = [];
  }
}
