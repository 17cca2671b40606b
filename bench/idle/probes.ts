// What the benchmark reads in the program's documents: the engine's counts for a document, the audio the page
// sends, how long a new capture takes to sound, and which switches the sound tab has.
import type { Host } from "../../tests/host-e2e/lib/host.mjs";

/** What the web engine counts for a document: its renderer's CPU seconds, and its style and layout passes. */
export interface DocumentWork {
  cpu: number;
  passes: number;
}

/** A DevTools client on a document, with the Performance domain on. */
export interface MetricsClient {
  Performance: { getMetrics(): Promise<{ metrics: { name: string; value: number }[] }> };
}

export async function documentWork(client: MetricsClient): Promise<DocumentWork> {
  const { metrics } = await client.Performance.getMetrics();
  const value = (name: string) => metrics.find((metric) => metric.name === name)?.value ?? 0;
  return { cpu: value("ProcessTime"), passes: value("LayoutCount") + value("RecalcStyleCount") };
}

/**
 * Keeps every peer connection the page makes, so that what it sends can be counted: run before the page
 * joins a room (the LiveKit client makes its connections at the join).
 */
export const KEEP_PEER_CONNECTIONS = `(() => {
  window.__peerConnections = [];
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = function (...args) {
    const connection = new Original(...args);
    window.__peerConnections.push(connection);
    return connection;
  };
  window.RTCPeerConnection.prototype = Original.prototype;
})()`;

/**
 * The audio packets the page has sent so far, and when (Date.now()); and the energy and the duration of the
 * sound its senders were given (the media sources' `totalAudioEnergy` and `totalSamplesDuration`).
 */
export const sentPackets = (host: Host): Promise<{ packets: number; at: number; energy: number; seconds: number }> =>
  host.evaluate(`(async () => {
    let packets = 0;
    let energy = 0;
    let seconds = 0;
    for (const connection of window.__peerConnections ?? []) {
      (await connection.getStats()).forEach((report) => {
        if (report.type === "outbound-rtp" && report.kind === "audio") packets += report.packetsSent;
        if (report.type === "media-source" && report.kind === "audio") {
          energy += report.totalAudioEnergy ?? 0;
          seconds += report.totalSamplesDuration ?? 0;
        }
      });
    }
    return { packets, at: Date.now(), energy, seconds };
  })()`);

/** The RMS level in dB of full scale of what the senders were given between two counts; null for nothing. */
export function sentLevelDb(before: { energy: number; seconds: number }, after: { energy: number; seconds: number }) {
  const seconds = after.seconds - before.seconds;
  if (seconds <= 0) return null;
  const power = (after.energy - before.energy) / seconds;
  return power > 0 ? 10 * Math.log10(power) : -Infinity;
}

/**
 * How long a new capture with the room's processing takes from the request to its first sound, three
 * times (ms): what a press would wait for if push-to-talk opened its capture only then.
 */
export const captureDelays = (host: Host): Promise<string> =>
  host.evaluate(`(async () => {
    const delays = [];
    for (let i = 0; i < 3; i++) {
      const asked = performance.now();
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: false, sampleRate: 48000, channelCount: 1 },
      });
      const context = new AudioContext({ sampleRate: 48000 });
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(stream).connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      // The first sound: the capture's samples reach the graph (time out after 2 s).
      while (performance.now() - asked < 2000) {
        analyser.getFloatTimeDomainData(samples);
        if (samples.some((sample) => sample !== 0)) break;
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      delays.push(Math.round(performance.now() - asked));
      stream.getTracks().forEach((track) => track.stop());
      await context.close();
    }
    return delays.join(", ");
  })()`);

/** The labels of the sound tab's switches: which settings this build has. */
export const SWITCHES = `[...document.querySelectorAll(".settings-section .toggle")].map((toggle) => toggle.getAttribute("aria-label"))`;
