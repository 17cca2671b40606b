import type { Timers } from "./timers";

/**
 * Runs `task` now and then every `intervalMs` until stopped. A turn that comes while the previous run is
 * still pending is skipped, so a server that hangs never collects a pile of waiting requests.
 */
export function runPeriodically(
  timers: Pick<Timers, "setInterval" | "clearInterval">,
  intervalMs: number,
  task: () => Promise<unknown> | void,
  { immediately = true }: { immediately?: boolean } = {},
): () => void {
  let pending = false;
  let stopped = false;
  const turn = () => {
    if (pending || stopped) return;
    const run = task();
    if (!run) return;
    pending = true;
    void run.then(
      () => (pending = false),
      () => (pending = false),
    );
  };
  if (immediately) turn();
  const handle = timers.setInterval(turn, intervalMs);
  return () => {
    stopped = true;
    timers.clearInterval(handle);
  };
}
