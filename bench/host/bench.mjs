// Cold start and idle memory of the host against the floor: a minimal Qt WebEngine program showing the same
// embedded page (bench/reference-webengine in the same build folder), on each engine asked for. Runs
// alternate between all the programs in one session.
//   node bench/host/bench.mjs [runs]                 Debian 12's engine (Qt 6.4)
//   ENGINES="6.4 6.8" node bench/host/bench.mjs      both, side by side; Qt 6.8 runs in the Debian 13 root, so
//                                                    run it under `scripts/debian13.sh mounts`
// Cold start: process start → the client's first contentful paint (wall clock, read through the remote
// debugging port). Memory: proportional set size summed over the process and its web engine processes, idle
// on the first screen 5 s after the first paint, and the part of it that is anonymous or shared memory: the
// mapped libraries' part is divided among every process on the machine that maps them, so an engine whose
// libraries nothing else maps (Debian 13's, in its root) shows them whole.
import { Display, Host, Profile, chosenEngines, engines, referenceProgram, sleep, waitFor } from "../../tests/host-e2e/lib/host.mjs";
import { ownPssKiB, pssKiB } from "../lib/process-tree.mjs";
import { median } from "../lib/stats.mjs";

const runs = Number(process.argv[2] ?? 7);
const engineNames = chosenEngines();
const programs = {};
for (const engine of engineNames) {
  programs[`host ${engine}`] = engines[engine];
  programs[`floor ${engine}`] = referenceProgram(engine);
}
const names = Object.keys(programs);

async function measure(display, name) {
  const profile = await Profile.create();
  const host = await Host.launch(display, profile, programs[name]);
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
    return { start: paintAt - host.startedAt, pss: pssKiB(host.child.pid), own: ownPssKiB(host.child.pid) };
  } finally {
    await host.stop();
    await profile.remove();
  }
}

const display = await Display.start({ tray: true });
const results = Object.fromEntries(names.map((name) => [name, []]));
try {
  for (const name of names) await measure(display, name); // warm the file cache once, not counted
  for (let i = 0; i < runs; i++) {
    // Each run starts with another program, so none always goes first.
    const order = names.map((_, k) => names[(i + k) % names.length]);
    for (const name of order) {
      const result = await measure(display, name);
      results[name].push(result);
      const mib = (kib) => (kib / 1024).toFixed(1);
      console.log(`run ${i + 1} ${name}: start ${result.start.toFixed(0)} ms, PSS ${mib(result.pss)} MiB (${mib(result.own)} anon+shm)`);
    }
  }
} finally {
  await display.stop();
}

const figure = (values, digits, scale = 1) => {
  const scaled = values.map((v) => v / scale);
  return `${median(scaled).toFixed(digits)} (${Math.min(...scaled).toFixed(digits)}–${Math.max(...scaled).toFixed(digits)})`;
};
console.log(`\nmedian (min–max) of ${runs} runs`);
console.log("| program | cold start ms | PSS MiB | of it anon+shm MiB |");
console.log("| --- | --- | --- | --- |");
for (const name of names) {
  const list = results[name];
  const cells = [figure(list.map((r) => r.start), 0), figure(list.map((r) => r.pss), 1, 1024), figure(list.map((r) => r.own), 1, 1024)];
  console.log(`| ${name} | ${cells.join(" | ")} |`);
}
const medianOf = (name, key) => median(results[name].map((r) => r[key]));
for (const engine of engineNames) {
  const ratio = (key) => (medianOf(`host ${engine}`, key) / medianOf(`floor ${engine}`, key)).toFixed(2);
  console.log(`Qt ${engine}: cold start ${ratio("start")}× the floor (target ≤ 1.2×), memory ${ratio("pss")}× (target ≤ 1.15×)`);
}
