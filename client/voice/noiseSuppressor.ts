// The microphone's noise suppressor: RNNoise compiled to WebAssembly, run in an audio worklet of the
// input chain's context. Its module, worklet and binary are the app's own documents, read on first use.
// When it cannot run, the engine's built-in suppression of the capture does the job instead.
import workletUrl from "@sapphi-red/web-noise-suppressor/rnnoiseWorklet.js?url";
import wasmUrl from "@sapphi-red/web-noise-suppressor/rnnoise.wasm?url";
import simdWasmUrl from "@sapphi-red/web-noise-suppressor/rnnoise_simd.wasm?url";
import { addWorkletModule } from "./worklets";

/** A suppressor in one context: an audio node to put in the chain, and its release. */
export interface Suppressor {
  node: AudioNode;
  destroy(): void;
}

/** Builds a suppressor in a context, or fails with the reason; `voice/noiseSuppressor` is the real one. */
export type SuppressorLoader = (context: BaseAudioContext) => Promise<Suppressor>;

/** RNNoise works on 10 ms frames of 48 kHz sound; other rates would garble it. */
const SUPPRESSOR_RATE = 48000;

/** The binary for this engine (with or without WebAssembly SIMD), fetched and checked once per document. */
let binary: Promise<ArrayBuffer> | null = null;

/**
 * The smallest module that uses a SIMD instruction (`i32.const 0; i8x16.splat`): engines without WebAssembly
 * SIMD refuse it, and get the plain binary.
 */
const SIMD_PROBE = new Uint8Array([
  0x00,
  0x61,
  0x73,
  0x6d,
  0x01,
  0x00,
  0x00,
  0x00, // magic, version
  0x01,
  0x05,
  0x01,
  0x60,
  0x00,
  0x01,
  0x7b, // type section: () -> v128
  0x03,
  0x02,
  0x01,
  0x00, // function section
  0x0a,
  0x08,
  0x01,
  0x06,
  0x00,
  0x41,
  0x00,
  0xfd,
  0x0f,
  0x0b, // code section
]);

export const binaryUrl = (validate: (bytes: BufferSource) => boolean = (bytes) => WebAssembly.validate(bytes)) =>
  validate(SIMD_PROBE) ? simdWasmUrl : wasmUrl;

/**
 * Reads one of the app's documents. XMLHttpRequest, not fetch: the host's web view (Qt WebEngine 6.4) does
 * not let fetch read its own documents' scheme.
 */
function readDocument(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", url);
    request.responseType = "arraybuffer";
    request.onload = () => {
      const body = request.response as ArrayBuffer | null;
      // Documents of a custom scheme may come without an HTTP status.
      if ((request.status === 200 || request.status === 0) && body?.byteLength) resolve(body);
      else reject(new Error(`${url}: status ${request.status}`));
    };
    request.onerror = () => reject(new Error(`${url}: not readable`));
    request.send();
  });
}

async function loadBinary(): Promise<ArrayBuffer> {
  const url = binaryUrl();
  const bytes = await readDocument(url);
  // The worklet compiles the binary under this document's content security policy and would only play
  // silence if that refused it; compiling here first turns the refusal into a failure we can fall back on.
  await WebAssembly.compile(bytes);
  // Once per document: which build this engine runs.
  console.log("[VoiceRoom] Noise suppressor loaded:", url);
  return bytes;
}

export const loadNoiseSuppressor: SuppressorLoader = async (context) => {
  if (context.sampleRate !== SUPPRESSOR_RATE) throw new Error(`sample rate ${context.sampleRate} Hz`);
  if (!context.audioWorklet) throw new Error("no audio worklets");
  binary ??= loadBinary().catch((error: unknown) => {
    binary = null;
    throw error;
  });
  const wasmBinary = await binary;
  await addWorkletModule(context, workletUrl);
  const { RnnoiseWorkletNode } = await import("@sapphi-red/web-noise-suppressor");
  const node = new RnnoiseWorkletNode(context as AudioContext, { maxChannels: 1, wasmBinary });
  return {
    node,
    destroy: () => {
      node.disconnect();
      node.destroy();
    },
  };
};

/**
 * The suppressor when the player wants one and it can run; null otherwise. A failure is one log line, and
 * the caller captures with the engine's own suppression.
 */
export async function wantedSuppressor(
  wanted: boolean,
  context: BaseAudioContext,
  load: SuppressorLoader,
  log: (...args: unknown[]) => void,
): Promise<Suppressor | null> {
  if (!wanted) return null;
  try {
    return await load(context);
  } catch (error) {
    log("[VoiceRoom] Noise suppressor unavailable, using the built-in one:", error);
    return null;
  }
}
