// When the player's microphone sends: the mode (open microphone or push-to-talk), the mute toggle with its
// tone and overlay, and the push-to-talk gate, which listens only while the room is ready in that mode.
import type { VoiceRoomSettings } from "../foundation/contracts";
import type { Host } from "../foundation/host";
import { LocalMicrophone, type LocalMicrophoneDeps } from "./localMicrophone";
import { PushToTalkGate } from "./pushToTalk";
import { TOGGLE_TONES } from "./tones";
import type { RoomPart, RoomPartContext } from "./voiceRoom";

export interface MicrophoneControlDeps extends Omit<LocalMicrophoneDeps, "onRefused"> {
  /** The host's push-to-talk listener. */
  host: Host;
  /** Where in-window push-to-talk listens for keys and mouse buttons. */
  window: EventTarget;
  /** Confirmation tone of the mute toggle. */
  playTone?: (frequency: number) => void;
  /** Flashes the host's microphone badge. */
  showMuteOverlay?: (muted: boolean) => void;
}

export class MicrophoneControl implements RoomPart {
  /** The capture and publication, a part of the room of its own. */
  readonly capture: LocalMicrophone;
  readonly pushToTalk: PushToTalkGate;
  /** Connected with the microphone published: the mode applies and push-to-talk may listen. */
  private ready = false;
  private wasReady = false;

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: MicrophoneControlDeps,
  ) {
    this.capture = new LocalMicrophone(ctx, { ...deps, onRefused: () => this.setMuted(true) });
    this.pushToTalk = new PushToTalkGate(deps.host, deps.window, (open) => this.setMuted(!open), {
      releaseDelay: () => this.ctx.settings().pttReleaseDelay ?? 0,
    });
  }

  setReady(ready: boolean): void {
    this.ready = ready;
    // Back from a LiveKit reconnection an open microphone keeps the player's mute; push-to-talk closes
    // again, since a release may have gone unheard while its listener was down.
    if (ready && (!this.wasReady || this.ctx.settings().pttMode)) this.applyMode(!this.wasReady);
    if (ready) this.wasReady = true;
    this.followPushToTalk();
  }

  /** The input volume and the mode act at once; the device and suppression at the next connection. */
  settingsChanged(previous: VoiceRoomSettings): void {
    const settings = this.ctx.settings();
    if (settings.inputVolume !== previous.inputVolume) this.capture.setInputVolume(settings.inputVolume);
    if (!!settings.pttMode !== !!previous.pttMode) this.applyMode();
    if (
      !!settings.pttMode !== !!previous.pttMode ||
      (settings.activationThreshold ?? null) !== (previous.activationThreshold ?? null)
    ) {
      void this.capture.followVoiceActivation();
    }
    this.followPushToTalk();
  }

  /**
   * Push-to-talk starts muted; an open microphone starts open, unless the player (or the room's owner)
   * muted it while the room was connecting.
   */
  private applyMode(connecting = false): void {
    this.pushToTalk.forgetPress();
    this.setMuted(!!this.ctx.settings().pttMode || (connecting && this.ctx.state.get().isMuted));
  }

  private followPushToTalk(): void {
    const settings = this.ctx.settings();
    this.pushToTalk.follow(this.ready && settings.pttMode ? (settings.pttKey ?? "") : null);
  }

  /** Opens or closes the published microphone without a tone (push-to-talk, mode switches). */
  setMuted(muted: boolean): void {
    if (this.ctx.lifetime.ended) return;
    this.capture.setMuted(muted);
    if (this.ctx.state.get().isMuted !== muted) {
      this.ctx.state.set({ isMuted: muted });
      this.ctx.callbacks.onMuteChange?.(muted);
    }
  }

  toggleMute(): void {
    if (this.ctx.lifetime.ended) return;
    const muted = !this.ctx.state.get().isMuted;
    this.setMuted(muted);
    this.deps.playTone?.(muted ? TOGGLE_TONES.mute : TOGGLE_TONES.unmute);
    this.deps.showMuteOverlay?.(muted);
  }

  leave(): void {
    this.pushToTalk.stop();
  }

  close(): void {
    this.pushToTalk.dispose();
  }
}
