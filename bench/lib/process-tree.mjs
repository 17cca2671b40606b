// The program's process tree as the benchmarks count it: the host process and every process below it (the
// web engine's zygote, renderers, GPU and utility processes), read from /proc.
import { readFileSync, readdirSync } from "node:fs";

/** Clock ticks per second of the times in /proc/<pid>/stat (USER_HZ, 100 on Linux). */
const TICKS_PER_SECOND = 100;

/** Fields of a /proc stat file after the command name, which may itself hold blanks and parentheses. */
function statFields(pid, task = "") {
  const stat = readFileSync(`/proc/${pid}${task}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

/** utime + stime of a stat file's fields (fields 14 and 15 of stat, 12 and 13 after the name), in seconds. */
const statSeconds = (fields) => (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;

const parentOf = (pid) => {
  try {
    return Number(statFields(pid)[1]);
  } catch {
    return 0;
  }
};

/** `pid` and all its descendants. */
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(statFields(entry)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

/** A process's proportional set sizes in KiB: all of it, and the anonymous and shared memory part of it. */
function processPss(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
    return { all: field("Pss"), own: field("Pss_Anon") + field("Pss_Shmem") };
  } catch {
    return { all: 0, own: 0 }; // the process ended meanwhile
  }
}

/** Proportional set size summed over the tree, in KiB. */
export function pssKiB(pid) {
  return descendants(pid).reduce((total, p) => total + processPss(p).all, 0);
}

/**
 * The anonymous and shared-memory part of the tree's PSS, in KiB: heaps, stacks and the buffers the
 * processes share. Unlike the part of mapped files (libraries, fonts) it does not shrink when other programs
 * on the machine map the same libraries, so it compares builds on a shared machine.
 */
export function ownPssKiB(pid) {
  return descendants(pid).reduce((total, p) => total + processPss(p).own, 0);
}

/** What a process is by its command line: the web engine's process type (and utility kind) where it has one. */
function commandKind(pid) {
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    const flag = (name) => args.find((arg) => arg.startsWith(`--${name}=`))?.slice(name.length + 3);
    const type = flag("type");
    if (type) return [type, flag("utility-sub-type")].filter(Boolean).join(" ");
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "ended";
  }
}

/** The kind of each process of the list ("renderer", "utility audio.mojom.AudioService", …), by pid. */
function processKinds(pids) {
  const kinds = new Map(pids.map((p) => [p, commandKind(p)]));
  // The zygote's forks keep its command line: they are the renderers.
  for (const p of pids)
    if (kinds.get(p) === "zygote" && commandKind(parentOf(p)) === "zygote") kinds.set(p, "renderer");
  return kinds;
}

/** PSS of each process of the tree: [{ pid, kind, kib, ownKib }], largest first (ownKib: as ownPssKiB). */
export function pssByProcess(pid) {
  const pids = descendants(pid);
  const kinds = processKinds(pids);
  return pids
    .map((p) => {
      const { all, own } = processPss(p);
      return { pid: p, kind: kinds.get(p), kib: all, ownKib: own };
    })
    .sort((a, b) => b.kib - a.kib);
}

/** CPU time (user + system) of the processes, in seconds, by pid. */
function cpuSeconds(pids) {
  const times = new Map();
  for (const p of pids) {
    try {
      times.set(p, statSeconds(statFields(p)));
    } catch {
      // the process ended meanwhile
    }
  }
  return times;
}

/**
 * Starts a CPU measurement over the tree of `pid`; the answered function gives the CPU used since then in %
 * of one core. A process that started meanwhile counts from zero, one that ended counts nothing.
 */
export function startCpuMeasurement(pid) {
  const startedAt = process.hrtime.bigint();
  const before = cpuSeconds(descendants(pid));
  return () => {
    const after = cpuSeconds(descendants(pid));
    const elapsed = Number(process.hrtime.bigint() - startedAt) / 1e9;
    let used = 0;
    for (const [p, seconds] of after) used += seconds - (before.get(p) ?? 0);
    return (100 * used) / elapsed;
  };
}

/**
 * CPU time of every thread of the processes, in seconds, keyed "process kind/thread name/tid" (the kind as
 * pssByProcess tells it, the utility processes by their service's last name: "AudioService").
 */
function threadSeconds(pids) {
  const times = new Map();
  const kinds = processKinds(pids);
  for (const p of pids) {
    try {
      const processName = kinds.get(p).split(".").at(-1);
      for (const tid of readdirSync(`/proc/${p}/task`)) {
        const threadName = readFileSync(`/proc/${p}/task/${tid}/comm`, "utf8").trim();
        times.set(`${processName}/${threadName}/${tid}`, statSeconds(statFields(p, `/task/${tid}`)));
      }
    } catch {
      // the process or thread ended meanwhile
    }
  }
  return times;
}

/**
 * Like startCpuMeasurement, per thread: the answered function gives the `count` busiest threads since then,
 * [{ thread: "process kind/thread/tid", cpu: % of one core }], busiest first. For finding what keeps a state busy.
 */
export function startThreadMeasurement(pid, count = 8) {
  const startedAt = process.hrtime.bigint();
  const before = threadSeconds(descendants(pid));
  return () => {
    const after = threadSeconds(descendants(pid));
    const elapsed = Number(process.hrtime.bigint() - startedAt) / 1e9;
    return [...after]
      .map(([thread, seconds]) => ({ thread, cpu: (100 * (seconds - (before.get(thread) ?? 0))) / elapsed }))
      .filter((t) => t.cpu > 0)
      .sort((a, b) => b.cpu - a.cpu)
      .slice(0, count);
  };
}
