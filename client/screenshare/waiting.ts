// Signalling requests that wait, for a while, until their peer is seen in the LiveKit room: a player's
// request can arrive before the room reports him, and one who never shows up there gets nothing.
import type { Timers } from "../foundation/timers";

/** How long a request waits for its peer to be seen in the room. */
export const PRESENCE_WAIT_MS = 10000;

export class Waiting<T> {
  private readonly entries = new Map<string, { value: T; timer: unknown }>();

  constructor(
    private readonly timers: Timers,
    /** A request whose peer was not seen in time. */
    private readonly onExpired: (key: string, value: T) => void,
    private readonly ms = PRESENCE_WAIT_MS,
  ) {}

  /** Waits anew; a request under the same key takes the place of the earlier one. */
  add(key: string, value: T): void {
    this.remove(key);
    const timer = this.timers.setTimeout(() => {
      this.entries.delete(key);
      this.onExpired(key, value);
    }, this.ms);
    this.entries.set(key, { value, timer });
  }

  /** Takes out, in arrival order, the requests that `ready` lets through. */
  take(ready: (key: string, value: T) => boolean): Array<[string, T]> {
    const taken: Array<[string, T]> = [];
    for (const [key, { value }] of this.entries) {
      if (!ready(key, value)) continue;
      this.remove(key);
      taken.push([key, value]);
    }
    return taken;
  }

  remove(key: string): void {
    const entry = this.entries.get(key);
    if (!entry) return;
    this.timers.clearTimeout(entry.timer);
    this.entries.delete(key);
  }

  clear(): void {
    for (const key of [...this.entries.keys()]) this.remove(key);
  }
}
