// The voice gate's processor, on the audio thread: it listens (its output stays silent) and posts only
// when the gate opens or closes.
import {
  blockLevelDb,
  CLOSED_GATE,
  GATE_PROCESSOR,
  gateStep,
  type GateChangeMessage,
  type GateSettingMessage,
  type GateState,
} from "./voiceGate";

// The worklet scope's own names, which the page's typings do not have.
declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new (options: AudioWorkletNodeOptions) => unknown): void;

class VoiceGateProcessor extends AudioWorkletProcessor {
  private state: GateState = CLOSED_GATE;
  private thresholdDb: number;

  constructor(options: AudioWorkletNodeOptions) {
    super();
    this.thresholdDb = (options.processorOptions as GateSettingMessage).thresholdDb;
    this.port.onmessage = (event: MessageEvent<GateSettingMessage>) => (this.thresholdDb = event.data.thresholdDb);
  }

  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    const input = inputs[0]?.[0];
    // Its output leads to the context's destination: silence, whatever an engine leaves in the buffer.
    outputs[0]?.[0]?.fill(0);
    const frames = input?.length ?? 128;
    const next = gateStep(this.state, input ? blockLevelDb(input) : -Infinity, this.thresholdDb, frames / sampleRate);
    if (next.open !== this.state.open) this.port.postMessage({ open: next.open } satisfies GateChangeMessage);
    this.state = next;
    return true;
  }
}

registerProcessor(GATE_PROCESSOR, VoiceGateProcessor);
