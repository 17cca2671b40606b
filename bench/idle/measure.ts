// One state measured with each focus: the program's CPU and PSS, the sound server's CPU, the overlay's work
// and the audio packets sent while the game has the focus.
import { sleep, type Display, type Host } from "../../tests/host-e2e/lib/host.mjs";
import { ownPssKiB, pssByProcess, pssKiB, startCpuMeasurement, startThreadMeasurement } from "../lib/process-tree.mjs";
import { documentWork, sentLevelDb, sentPackets, type MetricsClient } from "./probes";
import { newRow } from "./rows";
import { FOCUSES, MEASURE_MS, PROCESSES, SETTLE_MS, THREADS } from "./settings";

/** Measures the current state once with each focus; the sound server's process beside the program's. */
export async function measure(
  state: string,
  display: Display,
  host: Host,
  windows: { main: string; game: string; overlay: MetricsClient },
  soundPid: number | null,
) {
  const row = newRow(state);
  // The game gets the focus from the main window, as a player switches: the harness types and presses keys
  // through the debugging port, which gives the page the focus while the X focus may already be on the game,
  // and without a switch the page would never hear that it is in the background.
  if (!FOCUSES.includes(true)) await display.focus(windows.main);
  for (const focused of FOCUSES) {
    await display.focus(focused ? windows.main : windows.game);
    await sleep(SETTLE_MS);
    const packetsBefore = focused ? null : await sentPackets(host);
    const cpu = startCpuMeasurement(host.child.pid);
    const soundCpu = soundPid === null ? null : startCpuMeasurement(soundPid);
    const threads = THREADS ? startThreadMeasurement(host.child.pid) : null;
    const overlayBefore = await documentWork(windows.overlay);
    await sleep(MEASURE_MS);
    (focused ? row.focused : row.unfocused).push(cpu());
    if (soundCpu) (focused ? row.soundFocused : row.soundUnfocused).push(soundCpu());
    if (packetsBefore) {
      const after = await sentPackets(host);
      row.packets.push(((after.packets - packetsBefore.packets) * 1000) / (after.at - packetsBefore.at));
      const level = sentLevelDb(packetsBefore, after);
      if (level !== null) console.error(`  ${state}: the senders were given ${level.toFixed(1)} dB RMS`);
    }
    if (!focused) {
      const overlayAfter = await documentWork(windows.overlay);
      row.overlayCpu.push(((overlayAfter.cpu - overlayBefore.cpu) * 100) / (MEASURE_MS / 1000));
      row.overlayPasses.push(overlayAfter.passes - overlayBefore.passes);
    }
    if (threads) {
      const busiest = threads().map(({ thread, cpu }) => `${thread} ${cpu.toFixed(1)}`);
      console.error(`  ${state}, ${focused ? "focused" : "not focused"}: ${busiest.join(", ")}`);
    }
    row.pss.push(pssKiB(host.child.pid) / 1024);
    row.ownPss.push(ownPssKiB(host.child.pid) / 1024);
    if (PROCESSES) {
      const shares = pssByProcess(host.child.pid).map(
        ({ pid, kind, kib, ownKib }) => `${kind}/${pid} ${(kib / 1024).toFixed(1)} (${(ownKib / 1024).toFixed(1)})`,
      );
      console.error(`  ${state}, PSS MiB by process: ${shares.join(", ")}`);
    }
  }
  const sound = row.soundUnfocused.length ? `, sound server ${row.soundUnfocused.map((v) => v.toFixed(2))}` : "";
  const packets = row.packets.length ? `, ${row.packets.map((v) => v.toFixed(0))} packets/s` : "";
  console.error(
    `${state}: focused ${row.focused.map((v) => v.toFixed(1))}, not focused ${row.unfocused.map((v) => v.toFixed(2))}${sound}${packets}`,
  );
  return row;
}
