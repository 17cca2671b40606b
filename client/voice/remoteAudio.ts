// Remote audio elements and their output levels. The maps are process-wide:
// only one voice room view exists at a time, and a new view sweeps up whatever
// an old one may have left.

/** The part of a LiveKit remote track this module uses. */
export interface AttachableTrack {
  attach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element?: HTMLMediaElement): unknown;
}

export interface OutputLevels {
  /** Percent, 0…200. */
  outputVolume: number;
  deafened: boolean;
  /** The chosen output device; "" plays on the system default. */
  sinkId: string;
}

/** Media elements, and audio contexts of newer engines, can pick their output device. */
interface SinkTarget {
  sinkId?: string;
  setSinkId?(sinkId: string): Promise<void>;
}

/**
 * Sends a target's sound to the chosen device. An amplified participant plays through the output
 * context, which older engines (Chromium 102) cannot route: that sound stays on the default device.
 */
function routeTo(target: object, sinkId: string): void {
  const sink = target as SinkTarget;
  if (typeof sink.setSinkId !== "function" || (sink.sinkId ?? "") === sinkId) return;
  sink.setSinkId(sinkId).catch((error: unknown) => console.error("[Voice] Output device error:", error));
}

/** Volume of an element that plays without a gain stage. */
export function plainElementVolume({ outputVolume, deafened }: OutputLevels): number {
  if (deafened) return 0;
  return outputVolume <= 100 ? outputVolume / 100 : 1;
}

export function gainStageValue({ outputVolume, deafened }: OutputLevels): number {
  return deafened ? 0 : outputVolume / 100;
}

export class RemoteAudioElements {
  readonly elements = new Map<string, HTMLMediaElement>();
  readonly gainStages = new Map<string, GainNode>();

  /**
   * Plays a subscribed track in a fresh element "audio-{identity}". Amplifies through
   * the output context when the volume is above 100 %. Answers whether playing was refused.
   */
  attach(
    identity: string,
    track: AttachableTrack,
    levels: OutputLevels,
    outputContext: () => AudioContext,
    doc: Document = document,
  ): Promise<boolean> {
    this.remove(identity);
    const element = doc.createElement("audio");
    element.id = `audio-${identity}`;
    element.autoplay = true;
    track.attach(element);
    if (levels.outputVolume > 100) {
      try {
        const context = outputContext();
        const source = context.createMediaElementSource(element);
        const gain = context.createGain();
        gain.gain.value = gainStageValue(levels);
        source.connect(gain).connect(context.destination);
        routeTo(context, levels.sinkId);
        this.gainStages.set(identity, gain);
      } catch {
        element.volume = levels.deafened ? 0 : 1;
        routeTo(element, levels.sinkId);
      }
    } else {
      element.volume = plainElementVolume(levels);
      routeTo(element, levels.sinkId);
    }
    doc.body.appendChild(element);
    this.elements.set(identity, element);
    return element.play().then(
      () => false,
      () => true,
    );
  }

  remove(identity: string, track?: AttachableTrack): void {
    const element = this.elements.get(identity);
    if (element) {
      track?.detach(element);
      dropElement(element);
      this.elements.delete(identity);
    }
    const gain = this.gainStages.get(identity);
    if (gain) {
      gain.disconnect();
      this.gainStages.delete(identity);
    }
  }

  /** Removes every element of the maps, then every stray "audio-" element of the document. */
  removeAll(doc: Document = document): void {
    for (const identity of [...this.elements.keys()]) this.remove(identity);
    for (const gain of this.gainStages.values()) gain.disconnect();
    this.gainStages.clear();
    doc.querySelectorAll<HTMLMediaElement>('[id^="audio-"]').forEach(dropElement);
  }

  applyLevels(levels: OutputLevels): void {
    for (const [identity, element] of this.elements) {
      const gain = this.gainStages.get(identity);
      if (gain) {
        gain.gain.value = gainStageValue(levels);
        routeTo(gain.context, levels.sinkId);
      } else {
        element.volume = plainElementVolume(levels);
        routeTo(element, levels.sinkId);
      }
    }
  }
}

function dropElement(element: HTMLMediaElement): void {
  element.pause();
  element.srcObject = null;
  element.remove();
}

export const remoteAudio = new RemoteAudioElements();
