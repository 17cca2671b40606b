// The printed tables: the room part by size, state, server and listener; its growth per added player; and
// the club-state part by engine.
import type { MediaServerKind } from "../../client/e2e/voiceServers";
import { formatTable, spread } from "../lib/table";
import { joinFigures, key, roomFigures, type RoomFigures } from "./figures";
import { above, growth, speakersOf } from "./growth";
import {
  ENGINES,
  LISTENERS,
  MEASURE_MS,
  BURST,
  BURSTS,
  MEMBERS,
  POSTS,
  ROOMS,
  RUNS,
  SERVERS,
  SIZES,
  WINDOWS,
  type Engine,
} from "./settings";
import type { StateFigures } from "./state";

function titledTable(title: string[], header: string[], rows: string[][]) {
  console.log(`\n${title.join("\n")}`);
  formatTable(header, rows);
}

/** How often each value came, most often first: "LiveKit ×4, none ×2". */
const tally = (values: string[]) =>
  [...values.reduce((counts, value) => counts.set(value, (counts.get(value) ?? 0) + 1), new Map<string, number>())]
    .sort((a, b) => b[1] - a[1])
    .map(([value, count]) => (count === values.length ? value : `${value} ×${count}`))
    .join(", ");

export function printRoomTable() {
  const rows: string[][] = [];
  for (const n of SIZES)
    for (const mode of ["muted", "speaking"])
      for (const server of SERVERS)
        for (const variant of ENGINES.flatMap((engine) =>
          LISTENERS.map((l) => (l === "floor" ? `${engine} floor` : engine)),
        )) {
          const f = roomFigures.get(key(server, variant, n, mode));
          if (!f) continue;
          const joins = joinFigures.get(key(server, variant, n));
          rows.push([
            String(n),
            mode === "muted" ? "everyone muted" : "every other speaks",
            server === "ours" ? "ours" : "LiveKit",
            variant,
            spread(f.cpu),
            spread(f.pss, 0),
            spread(f.ownPss, 0),
            `${spread(f.audioThreads, 0)} / ${spread(f.audioThreadCpu)}`,
            tally(f.contexts),
            spread(f.realtimeSent),
            spread(f.soundCpu),
            spread(f.mediaCpu),
            mode === "muted" ? spread(joins?.click ?? [], 0) : "",
            mode === "muted" ? spread(joins?.connected ?? [], 0) : "",
            mode === "speaking" ? spread(f.jitterMax, 0) : "",
            mode === "speaking" ? `${f.heard.join(" ")} (${spread(f.quietestDb, 0)} dB)` : "",
          ]);
        }
  titledTable(
    [
      `One room of N: the program (listener, muted; a plain window focused; on a sound server of its own) or its`,
      `engine's floor (a bare LiveKit page in the reference program, "floor"), and N-1 Chromium pages.`,
      `Median (min–max) of ${WINDOWS} windows of ${MEASURE_MS / 1000} s in each of ${RUNS} runs; CPU in % of one core.`,
    ],
    [
      "N",
      "players",
      "server",
      "Qt",
      "listener CPU %",
      "PSS MiB",
      "of it anon+shm MiB",
      "audio threads / CPU %",
      "page contexts running",
      "realtime frames sent /s",
      "sound server CPU %",
      "server CPU %",
      "N-th click→tile ms",
      "N-th own room→tile ms",
      "max jitter buffer ms",
      "speakers heard (quietest)",
    ],
    rows,
  );
}

/**
 * Per added player, from the smallest room to the largest: the CPU per speaking player (every other one
 * speaks, so half of the added players are muted), per muted player, and the memory per player; for the
 * program, its floor and what the program has above it.
 */
export function printGrowthTable() {
  if (SIZES.length < 2) return;
  const slopes = (server: MediaServerKind, variant: string) => {
    const of = (mode: string, read: (f: RoomFigures) => number[], x: (n: number) => number) =>
      growth(
        SIZES.flatMap((n) => {
          const f = roomFigures.get(key(server, variant, n, mode));
          return f ? [{ players: x(n), values: read(f) }] : [];
        }),
      );
    const players = (n: number) => n;
    return [
      of("speaking", (f) => f.cpu, speakersOf),
      of("muted", (f) => f.cpu, players),
      of("speaking", (f) => f.pss, players),
      of("speaking", (f) => f.ownPss, players),
    ];
  };
  const rows: string[][] = [];
  for (const server of SERVERS)
    for (const engine of ENGINES) {
      const program = slopes(server, engine);
      const listed: Array<[string, number[][]]> = [["program", program]];
      if (LISTENERS.includes("floor")) {
        const floor = slopes(server, `${engine} floor`);
        listed.push(["floor", floor], ["program − floor", program.map((values, i) => above(values, floor[i]))]);
      }
      for (const [listener, figures] of listed)
        rows.push([
          server === "ours" ? "ours" : "LiveKit",
          engine,
          listener,
          ...figures.map((values, i) => spread(values, i < 2 ? 2 : 1)),
        ]);
    }
  titledTable(
    [
      `Growth per added player, N = ${SIZES.join(", ")}: the least-squares slope over the room's size, one per window`,
      `(the same window of each size in one run). Median (min–max) of ${WINDOWS * RUNS} slopes; CPU in % of one core.`,
    ],
    [
      "server",
      "Qt",
      "listener",
      "CPU per speaking player %",
      "CPU per muted player %",
      "PSS per player MiB",
      "anon+shm per player MiB",
    ],
    rows,
  );
}

export function printStateTable(figures: Map<Engine, StateFigures>) {
  const all = (read: (f: StateFigures) => number[]) => ENGINES.map((engine) => read(figures.get(engine)!));
  titledTable(
    [
      `A club's worth of state on the program's page: ${MEMBERS} members online, ${ROOMS} rooms with people, ${POSTS} posts;`,
      `bursts of ${BURST} realtime events (member status and room occupancy, half each). Median (min–max) of ${BURSTS * RUNS} bursts.`,
    ],
    ["figure", ...ENGINES.map((engine) => `Qt ${engine}`)],
    [
      ["realtime frames the page received per burst", ...all((f) => f.frames).map((v) => spread(v, 0))],
      ["longest main-thread task ms", ...all((f) => f.longestTask).map((v) => spread(v, 0))],
      ["long tasks per burst", ...all((f) => f.tasks).map((v) => spread(v, 0))],
      ["burst start until settled ms", ...all((f) => f.settled).map((v) => spread(v, 0))],
    ],
  );
}
