// Cold start and idle memory of the host against the floor: a minimal Qt WebEngine program showing the same
// embedded page (build/bench/reference-webengine). Runs alternate between the two in one session.
//   node bench/host/bench.mjs [runs]
// Cold start: process start → the client's first contentful paint (wall clock, read through the remote
// debugging port). Memory: proportional set size summed over the process and its web engine processes, idle
// on the first screen 5 s after the first paint.
import { join } from "node:path";
import { Display, Host, Profile, program, root, sleep, waitFor } from "../../tests/host-e2e/lib/host.mjs";
import { pssKiB } from "../lib/process-tree.mjs";
import { median } from "../lib/stats.mjs";

const runs = Number(process.argv[2] ?? 7);
const programs = {
  host: program,
  floor: join(root, "build/bench/reference-webengine"),
};

async function measure(display, name) {
  const profile = await Profile.create();
  const host = await Host.launch(display, profile, { executable: programs[name] });
  try {
    const client = await waitFor("the page", () => host.connect("/index.html"), { timeout: 30000, interval: 20 });
    const paintAt = await waitFor(
      "the first paint",
      () =>
        host.evaluate(
          `(() => { const p = performance.getEntriesByName("first-contentful-paint")[0]; return p ? performance.timeOrigin + p.startTime : null; })()`,
          client,
        ),
      { timeout: 30000, interval: 20 },
    );
    await sleep(5000);
    return { start: paintAt - host.startedAt, pss: pssKiB(host.child.pid) };
  } finally {
    await host.stop();
    await profile.remove();
  }
}

const display = await Display.start({ tray: true });
const results = { host: [], floor: [] };
try {
  await measure(display, "floor"); // warm the file cache once, not counted
  for (let i = 0; i < runs; i++) {
    for (const name of i % 2 ? ["host", "floor"] : ["floor", "host"]) {
      const result = await measure(display, name);
      results[name].push(result);
      console.log(`run ${i + 1} ${name}: start ${result.start.toFixed(0)} ms, PSS ${(result.pss / 1024).toFixed(1)} MiB`);
    }
  }
} finally {
  await display.stop();
}

const summary = Object.fromEntries(
  Object.entries(results).map(([name, list]) => [
    name,
    { start: median(list.map((r) => r.start)), pss: median(list.map((r) => r.pss)) },
  ]),
);
console.log(`\nmedian of ${runs} runs`);
for (const [name, s] of Object.entries(summary)) {
  console.log(`${name.padEnd(5)} cold start ${s.start.toFixed(0)} ms, PSS ${(s.pss / 1024).toFixed(1)} MiB`);
}
console.log(`ratio cold start ${(summary.host.start / summary.floor.start).toFixed(2)}× (target ≤ 1.2×)`);
console.log(`ratio memory     ${(summary.host.pss / summary.floor.pss).toFixed(2)}× (target ≤ 1.15×)`);
