// The printed tables: each program's idle cost by state, and with another window focused the program or
// Mumble plus the sound server, then the sound server's part and the packets sent.
import { formatTable, spread } from "../lib/table";
import { referenceOf, type MumbleRow } from "./mumbleStates";
import type { Program } from "./programs";
import { sums, type Row } from "./rows";
import { MEASURE_MS, RUNS, SETTLE_MS } from "./settings";

/**
 * With another window focused: each state's cost, program by program, the program or Mumble plus the sound
 * server; then what of it is the sound server's, and the audio packets each program sent per second.
 */
export function printSoundTable(programs: Program[], rows: Map<string, Row[]>, mumble: MumbleRow[]) {
  const states = [...new Set([...rows.values()].flatMap((list) => list.map(({ state }) => state)))];
  const of = (program: Program, state: string) => rows.get(program.label)?.find((row) => row.state === state);
  const cells = (pick: (row: Row) => string) =>
    states.map((state) =>
      programs.map((program) => {
        const row = of(program, state);
        return row ? pick(row) : "–";
      }),
    );
  const reference = (state: string) => {
    const row = mumble.find(({ state: name }) => name === referenceOf(state));
    return row ? `${spread(sums(row.client, row.sound), 2)} [${row.state.replace("voice room, ", "")}]` : "–";
  };
  console.log(
    `\nWith another window focused: the program or Mumble plus the sound server, % of one core, median (min–max) of ${RUNS} rounds:`,
  );
  const total = cells((row) => spread(sums(row.unfocused, row.soundUnfocused), 2));
  formatTable(
    ["state", ...programs.map(({ label }) => label), ...(mumble.length ? ["Mumble"] : [])],
    states.map((state, i) => [state, ...total[i], ...(mumble.length ? [reference(state)] : [])]),
  );
  console.log("\nOf it the sound server, and the audio packets sent per second:");
  const sound = cells((row) => spread(row.soundUnfocused, 2));
  const packets = cells((row) => spread(row.packets, 0));
  formatTable(
    ["state", ...programs.flatMap(({ label }) => [`${label}: sound server`, `${label}: packets/s`])],
    states.map((state, i) => [state, ...programs.flatMap((_, j) => [sound[i][j], packets[i][j]])]),
  );
}

export function printTable(label: string, rows: Row[]) {
  const header = [
    "state",
    "CPU % focused",
    "CPU % not focused",
    "PSS MiB",
    "of it anon+shm MiB",
    "overlay CPU % not focused",
    "overlay passes not focused",
  ];
  const lines = rows.map((row) => [
    row.state,
    spread(row.focused, 1),
    spread(row.unfocused, 2),
    spread(row.pss, 0),
    spread(row.ownPss, 0),
    spread(row.overlayCpu, 2),
    spread(row.overlayPasses, 0),
  ]);
  console.log(
    `\n${label}. Idle cost by state: median (min–max) of ${RUNS} measurements of ${MEASURE_MS / 1000} s each after`,
  );
  console.log(
    `${SETTLE_MS / 1000} s to settle; CPU of the program's process tree in % of one core; PSS summed over it,`,
  );
  console.log("and the part of it that is anonymous or shared memory (not mapped files); the overlay document's");
  console.log("renderer process (its CPU, and its style and layout passes: none while nothing changes).");
  formatTable(header, lines);
}
