// The sender of the published microphone rests while nothing is to be heard: the microphone is closed
// (muted, or push-to-talk not pressed), or voice activation's gate in the input chain hears nothing above
// the threshold. Resting takes the track off the sender, so the encoder and the packets stop; the
// publication stays, and a silent open microphone is not muted: the room sees a player who says nothing.
import { setInputGate, type InputChain } from "./microphone";
import type { VoiceGate, VoiceGateLoader } from "./voiceGateNode";

/** The sender of the published track, as the LiveKit client's track holds it. */
export interface TrackSender {
  replaceTrack(track: MediaStreamTrack | null): Promise<void>;
}

export interface VoiceActivationDeps {
  load: VoiceGateLoader;
  log: (...args: unknown[]) => void;
  /** The published track's sender and the track it sends, when there are. */
  sender: () => TrackSender | undefined;
  track: () => MediaStreamTrack | null;
}

export class VoiceActivation {
  private gate: VoiceGate | null = null;
  private loading: Promise<VoiceGate | null> | null = null;
  private gateOpen = false;
  /** The microphone is open: not muted, or push-to-talk pressed. */
  private microphoneOpen = true;
  /** The newest threshold asked for, which a gate that was loading takes once it is there. */
  private thresholdDb: number | null = null;
  /** What the sender was last given: the track (true) or nothing (false). */
  private sending = true;

  constructor(private readonly deps: VoiceActivationDeps) {}

  /**
   * Puts a gate with the threshold into the chain, changes its threshold, or takes it out (null). A gate that
   * cannot be built is one log line, and the microphone sends all it hears.
   */
  async follow(chain: InputChain, thresholdDb: number | null): Promise<void> {
    this.thresholdDb = thresholdDb;
    if (thresholdDb === null) {
      this.loading = null;
      this.gate = null;
      setInputGate(chain, null);
      this.applySending();
      return;
    }
    if (this.gate) {
      this.gate.setThreshold(thresholdDb);
      return;
    }
    if (!this.loading) {
      this.gateOpen = false;
      const loading = this.deps
        .load(chain.context, thresholdDb, (open) => this.gateChanged(open))
        .catch((error) => {
          this.deps.log("[VoiceRoom] Voice activation unavailable, sending everything:", error);
          return null;
        });
      this.loading = loading;
      const gate = await loading;
      // Taken out, or given up for another chain, while it loaded.
      if (this.loading !== loading) {
        gate?.destroy();
        return;
      }
      this.loading = null;
      this.gate = gate;
      setInputGate(chain, gate);
      if (this.thresholdDb !== null && this.thresholdDb !== thresholdDb) gate?.setThreshold(this.thresholdDb);
    } else {
      await this.loading;
    }
    this.applySending();
  }

  /** The chain went away: its gate with it. */
  forget(): void {
    this.loading = null;
    this.gate = null;
    this.sending = true;
  }

  /** The LiveKit client put the published track on the sender anew. */
  trackReplaced(): void {
    this.sending = true;
    this.applySending();
  }

  private gateChanged(open: boolean): void {
    this.gateOpen = open;
    this.applySending();
  }

  /** The microphone opened or closed. */
  setMicrophoneOpen(open: boolean): void {
    this.microphoneOpen = open;
    this.applySending();
  }

  /**
   * The sender has the track while the microphone is open and the gate, if there is one, hears a voice; it
   * has nothing otherwise. The LiveKit client's own capture (no track of ours) keeps its sender as it is.
   */
  applySending(): void {
    const track = this.deps.track();
    const sender = this.deps.sender();
    if (!track || !sender) return;
    const send = this.microphoneOpen && (!this.gate || this.gateOpen);
    if (send === this.sending) return;
    this.sending = send;
    sender.replaceTrack(send ? track : null).catch((error: unknown) => {
      this.deps.log("[VoiceRoom] The microphone's sender could not be switched:", error);
    });
  }
}
