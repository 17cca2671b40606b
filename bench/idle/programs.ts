// The programs measured: the builds of PROGRAMS, or this tree's program on each engine of ENGINES.
import { engines, testChromiumFlags } from "../../tests/host-e2e/lib/host.mjs";
import { ENGINES, PROGRAMS } from "./settings";

/** A program to measure: a label for the tables, its executable, and the root it runs in (Qt 6.8). */
export interface Program {
  label: string;
  executable: string;
  root?: string;
}

/** The web engine's flags without its fake capture device: the program captures from the sound server. */
export const realDeviceFlags = () =>
  testChromiumFlags.filter((flag: string) => flag !== "--use-fake-device-for-media-stream");

/** The builds named in PROGRAMS, or else this tree's program on each engine asked for. */
export function programsToMeasure(): Program[] {
  if (PROGRAMS.length) {
    return PROGRAMS.map((entry) => {
      const [label, place] = entry.split("=");
      const [executable, root] = (place ?? "").split("@");
      if (!label || !executable) throw new Error(`PROGRAMS: "${entry}" is not label=path or label=path@root`);
      return { label, executable, root };
    });
  }
  return ENGINES.map((engine) => ({ label: `Qt ${engine}`, ...engines[engine] }));
}
