// The voice gate in an audio context: a worklet that listens to the sound on the audio thread and tells
// the page only when the gate opens or closes. Nothing of it runs per audio block on the page's thread,
// and nothing of the sent sound passes through it.
import { GATE_PROCESSOR, type GateChangeMessage, type GateSettingMessage } from "./voiceGate";
import workletUrl from "./voiceGate.worklet.ts?worker&url";
import { addWorkletModule } from "./worklets";

/** A gate in one context: the node that listens, its threshold, and its release. */
export interface VoiceGate {
  node: AudioNode;
  setThreshold(thresholdDb: number): void;
  destroy(): void;
}

/** Builds a gate in a context that calls `onChange` when it opens or closes; the gate starts closed. */
export type VoiceGateLoader = (
  context: BaseAudioContext,
  thresholdDb: number,
  onChange: (open: boolean) => void,
) => Promise<VoiceGate>;

/** Once per document: that the gate's worklet runs in this engine. */
let told = false;

export const loadVoiceGate: VoiceGateLoader = async (context, thresholdDb, onChange) => {
  await addWorkletModule(context, workletUrl);
  if (!told) console.log("[VoiceRoom] Voice gate loaded:", workletUrl);
  told = true;
  const node = new AudioWorkletNode(context, GATE_PROCESSOR, {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [1],
    processorOptions: { thresholdDb } satisfies GateSettingMessage,
  });
  // Its output is silence; joined to the context's destination, the engine renders it for as long as it
  // is fed, whichever engine's rule for nodes that lead nowhere applies.
  node.connect(context.destination);
  node.port.onmessage = (event: MessageEvent<GateChangeMessage>) => onChange(event.data.open);
  return {
    node,
    setThreshold: (value) => node.port.postMessage({ thresholdDb: value } satisfies GateSettingMessage),
    destroy: () => {
      node.port.onmessage = null;
      node.disconnect();
    },
  };
};
