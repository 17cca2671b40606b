// The longest task of a page's main thread in a Chromium trace (the JSON that tracing returns).

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  ts: number;
  args?: { name?: string; data?: { message?: string } };
}

/** A top-level task: "RunTask" in older Chromium, "ThreadControllerImpl::RunTask" in newer. */
const TASKS = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);

/**
 * Milliseconds of the longest top-level task on a renderer's main thread. The renderer is the one whose main
 * thread was busiest: the page's, beside spare renderers that idle. With `after`, only tasks that began after
 * the page's `console.timeStamp(after)` count.
 */
export function longestMainThreadTask(trace: { traceEvents: TraceEvent[] } | TraceEvent[], after?: string): number {
  const events = Array.isArray(trace) ? trace : trace.traceEvents;
  const mark =
    after === undefined ? undefined : events.find((e) => e.name === "TimeStamp" && e.args?.data?.message === after);
  if (after !== undefined && !mark) throw new Error(`The trace holds no mark "${after}"`);
  const from = mark?.ts ?? -Infinity;
  const mainThreads = new Set(
    events
      .filter((event) => event.ph === "M" && event.name === "thread_name" && event.args?.name === "CrRendererMain")
      .map((event) => `${event.pid}:${event.tid}`),
  );
  const busy = new Map<string, { total: number; longest: number }>();
  for (const event of events) {
    const thread = `${event.pid}:${event.tid}`;
    if (event.ph !== "X" || !TASKS.has(event.name) || !mainThreads.has(thread) || event.ts < from) continue;
    const tally = busy.get(thread) ?? { total: 0, longest: 0 };
    tally.total += event.dur ?? 0;
    tally.longest = Math.max(tally.longest, event.dur ?? 0);
    busy.set(thread, tally);
  }
  const busiest = [...busy.values()].sort((a, b) => b.total - a.total)[0];
  if (!busiest) throw new Error("The trace holds no task of a renderer's main thread");
  return busiest.longest / 1000;
}
