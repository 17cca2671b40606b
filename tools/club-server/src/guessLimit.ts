// Wrong post passwords per key (a post and the address guessing it): a few tries, then a pause, so
// passwords cannot be guessed by trying them all.
export const MAX_WRONG_GUESSES = 5;
export const GUESS_WINDOW_MS = 60_000;

export class GuessLimit {
  private readonly wrong = new Map<string, number[]>();

  constructor(private readonly now: () => number) {}

  /** The tries of the last minute under this key are used up. */
  exhausted(key: string): boolean {
    return this.recent(key).length >= MAX_WRONG_GUESSES;
  }

  failed(key: string): void {
    this.wrong.set(key, [...this.recent(key), this.now()]);
  }

  succeeded(key: string): void {
    this.wrong.delete(key);
  }

  private recent(key: string): number[] {
    const since = this.now() - GUESS_WINDOW_MS;
    const recent = (this.wrong.get(key) ?? []).filter((at) => at > since);
    if (recent.length === 0) this.wrong.delete(key);
    return recent;
  }
}
