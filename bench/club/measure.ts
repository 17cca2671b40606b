// One state of a room measured: the listener's CPU, memory and audio threads, the media and sound servers'
// CPU, the page's audio contexts, realtime frames and jitter buffers over the windows, then who is heard.
import type { ToolServer } from "../../client/e2e/voiceServers";
import { sleep, type Host } from "../../tests/host-e2e/lib/host.mjs";
import { ownPssKiB, pssKiB, startCpuMeasurement, startThreadMeasurement } from "../lib/process-tree.mjs";
import type { RoomFigures } from "./figures";
import { startPageProfile } from "./page-profile";
import { ENERGY_BY_IDENTITY, JITTER_SINCE_LAST, RUNNING_CONTEXTS } from "./probes";
import { MEASURE_MS, WINDOWS, type SoundServer } from "./settings";

/**
 * Threads of the program's tree that carry audio (capture, output streams, the WebRTC audio path, and the
 * sound server client's own thread in the engine's audio service, PulseAudio's "threaded-ml").
 */
const AUDIO_THREAD = /audio|webrtc|rtc|decod|encod|threaded-ml/i;

export async function measureRoom(
  figures: RoomFigures,
  host: Host,
  media: ToolServer,
  sound: SoundServer,
  speakers: string[],
  identities: Record<string, string>,
) {
  for (let window = 0; window < WINDOWS; window++) {
    await host.evaluate(JITTER_SINCE_LAST);
    const sentBefore: number = await host.evaluate("window.__realtimeSent");
    const cpu = startCpuMeasurement(host.child.pid);
    const mediaCpu = startCpuMeasurement(media.pid()!);
    const soundCpu = startCpuMeasurement(sound.pid);
    const threads = startThreadMeasurement(host.child.pid, 1000);
    const profiled = process.env.PROFILE === "1" ? await startPageProfile(host) : null;
    await sleep(MEASURE_MS);
    figures.cpu.push(cpu());
    figures.mediaCpu.push(mediaCpu());
    figures.soundCpu.push(soundCpu());
    figures.contexts.push(await host.evaluate(RUNNING_CONTEXTS));
    figures.realtimeSent.push(((await host.evaluate("window.__realtimeSent")) - sentBefore) / (MEASURE_MS / 1000));
    const busy = threads();
    if (profiled) {
      const { own, total } = await profiled();
      console.error(`  page scripts, own ms: ${own.join(", ")}\n  page scripts, with callees ms: ${total.join(", ")}`);
    }
    if (process.env.THREADS === "1")
      console.error(`  busiest threads: ${busy.slice(0, 10).map(({ thread, cpu }) => `${thread} ${cpu.toFixed(1)}`)}`);
    const audio = busy.filter(({ thread }) => AUDIO_THREAD.test(thread.split("/")[1]));
    figures.audioThreads.push(audio.length);
    figures.audioThreadCpu.push(audio.reduce((sum, { cpu }) => sum + cpu, 0));
    figures.pss.push(pssKiB(host.child.pid) / 1024);
    figures.ownPss.push(ownPssKiB(host.child.pid) / 1024);
    const delays: number[] = await host.evaluate(JITTER_SINCE_LAST);
    figures.jitterMax.push(Math.max(0, ...delays));
    if (process.env.JITTER === "1") console.error(`  jitter-buffer ms per stream: ${delays.map((d) => d.toFixed(0))}`);
  }
  const energy: Record<string, number> = await host.evaluate(ENERGY_BY_IDENTITY);
  const levels = speakers.map((name) => energy[identities[name]] ?? 0);
  figures.heard.push(`${levels.filter((rms) => rms > 0.01).length}/${speakers.length}`);
  if (levels.length) figures.quietestDb.push(20 * Math.log10(Math.max(1e-6, Math.min(...levels))));
}
