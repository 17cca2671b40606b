// A state's figures over the rounds, one row per state.

export interface Row {
  state: string;
  focused: number[];
  unfocused: number[];
  pss: number[];
  ownPss: number[];
  /** The overlay document's renderer while the window is not focused: CPU % of one core, style and layout passes. */
  overlayCpu: number[];
  overlayPasses: number[];
  /** The sound server's CPU over the same measurements, by focus; empty with fake devices. */
  soundFocused: number[];
  soundUnfocused: number[];
  /** Audio packets the program sent per second while not focused. */
  packets: number[];
}

export const newRow = (state: string): Row => ({
  state,
  focused: [],
  unfocused: [],
  pss: [],
  ownPss: [],
  overlayCpu: [],
  overlayPasses: [],
  soundFocused: [],
  soundUnfocused: [],
  packets: [],
});

/** Adds one pass's rows to those of the passes before, state by state, keeping the states' order. */
export function mergeRows<R extends { state: string }>(into: R[], pass: R[]) {
  for (const row of pass) {
    const known = into.find(({ state }) => state === row.state);
    if (!known) {
      into.push(row);
      continue;
    }
    for (const [key, value] of Object.entries(row)) {
      if (Array.isArray(value)) (known[key as keyof R] as unknown[]).push(...value);
    }
  }
}

/** Program and sound server measured over the same seconds, added up measurement by measurement. */
export const sums = (program: number[], sound: number[]) => program.map((value, i) => value + (sound[i] ?? 0));
