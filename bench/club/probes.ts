// What the benchmark reads in the listener's page: expressions evaluated through the debugging port, and the
// recorder installed before the page's scripts.

/** How many tiles the program shows. */
export const tiles = `document.querySelectorAll(".participant").length`;

/**
 * Every peer connection of the page, for its receive statistics, every audio context, to tell which
 * renders, and the frames the page sends on its realtime channel (Socket.IO); installed before the page's
 * scripts.
 */
export const RECORD_PAGE = `(() => {
  const Native = window.RTCPeerConnection;
  window.__pcs = [];
  window.RTCPeerConnection = class extends Native {
    constructor(...args) { super(...args); window.__pcs.push(this); }
  };
  const NativeContext = window.AudioContext;
  window.__audioContexts = [];
  window.AudioContext = class extends NativeContext {
    constructor(options) { super(options); window.__audioContexts.push({ context: this, options: options ?? {} }); }
  };
  const send = WebSocket.prototype.send;
  window.__realtimeSent = 0;
  WebSocket.prototype.send = function (data) {
    if (this.url.includes("/socket.io/")) window.__realtimeSent += 1;
    return send.call(this, data);
  };
})();`;

/**
 * The page's audio contexts that render now, each by whose it is: the LiveKit client's (made with an
 * interactive latency hint), the microphone's input chain (made at the capture's sample rate) or the page's
 * shared output (made without options).
 */
export const RUNNING_CONTEXTS = `window.__audioContexts
  .filter(({ context }) => context.state === "running")
  .map(({ options }) => options.latencyHint === "interactive" ? "LiveKit" : options.sampleRate ? "input chain" : "output")
  .sort().join("+") || "none"`;

/** Per received audio stream: jitter-buffer delay (ms per emitted sample) since the last call, and bytes. */
export const JITTER_SINCE_LAST = `(async () => {
  window.__jitterBefore ??= new Map();
  const delays = [];
  for (const pc of window.__pcs ?? []) {
    if (pc.connectionState === "closed") continue;
    for (const report of (await pc.getStats()).values()) {
      if (report.type !== "inbound-rtp" || report.kind !== "audio" || !report.jitterBufferEmittedCount) continue;
      const before = window.__jitterBefore.get(report.id) ?? { delay: 0, emitted: 0 };
      window.__jitterBefore.set(report.id, { delay: report.jitterBufferDelay, emitted: report.jitterBufferEmittedCount });
      const emitted = report.jitterBufferEmittedCount - before.emitted;
      if (emitted > 0) delays.push((1000 * (report.jitterBufferDelay - before.delay)) / emitted);
    }
  }
  return delays;
})()`;

/** RMS of every remote audio element's stream over 2 s, by the identity it plays. */
export const ENERGY_BY_IDENTITY = `(async () => {
  const context = new AudioContext();
  const taps = [...document.querySelectorAll("audio[id^='audio-']")]
    .filter((element) => element.srcObject instanceof MediaStream)
    .map((element) => {
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(element.srcObject).connect(analyser);
      return { identity: element.id.slice("audio-".length), analyser, sum: 0, count: 0 };
    });
  const samples = new Float32Array(2048);
  for (const end = performance.now() + 2000; performance.now() < end; ) {
    for (const tap of taps) {
      tap.analyser.getFloatTimeDomainData(samples);
      for (const sample of samples) tap.sum += sample * sample;
      tap.count += samples.length;
    }
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  await context.close();
  return Object.fromEntries(taps.map((tap) => [tap.identity, Math.sqrt(tap.sum / Math.max(1, tap.count))]));
})()`;

/** The identity behind each tile's name on the program's page. */
export const IDENTITIES = `Object.fromEntries([...document.querySelectorAll(".participant")].map((tile) =>
  [tile.querySelector(".participant-name").textContent, tile.dataset.identity]))`;
