// Voice activation of an open microphone: the voice gate in the input chain, and the sender that rests
// while the gate is closed. Resting takes the track off the sender, so the encoder and the packets stop;
// the publication stays and is not muted, since the player has not muted himself: the room sees him as a
// player who says nothing.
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

  /** The sender has the track while the gate is open or there is none, and nothing while it is closed. */
  applySending(): void {
    const send = !this.gate || this.gateOpen;
    const sender = this.deps.sender();
    if (send === this.sending || !sender) return;
    this.sending = send;
    sender.replaceTrack(send ? this.deps.track() : null).catch((error: unknown) => {
      this.deps.log("[VoiceRoom] Voice activation could not switch the sender:", error);
    });
  }
}
