// The player's microphone as the room publishes it: the capture through the input chain, or the LiveKit
// client's own capture when ours fails, opened and closed at once. A muted open microphone lets its capture
// rest and captures anew when opened; a device that refuses then is told to the player.
import { Track } from "livekit-client";
import type { ShowToast } from "../foundation/toast";
import {
  AUDIO_BITRATE,
  closeInputChain,
  fallbackCaptureOptions,
  holdInputChain,
  microphoneConstraints,
  openInputChain,
  publishableTrack,
  restCapture,
  stopStream,
  type CaptureSettings,
  type InputChain,
  type MediaFacilities,
} from "./microphone";
import type { SuppressorLoader } from "./noiseSuppressor";
import type { RoomMicrophoneStore } from "./roomMicrophone";
import { TEXTS } from "./texts";
import type { LocalMicrophoneTrack, RoomPart, RoomPartContext } from "./voiceRoom";

export interface LocalMicrophoneDeps {
  media: MediaFacilities;
  /** RNNoise for the microphone when noise suppression is on. */
  loadSuppressor: SuppressorLoader;
  /** Where the microphone check finds the room's input chain. */
  roomMicrophone: RoomMicrophoneStore;
  /** Tells the player of a microphone that does not open. */
  showToast?: ShowToast;
  /** A new capture was refused: the microphone closes again, since it is not heard. */
  onRefused: () => void;
}

export class LocalMicrophone implements RoomPart {
  private inputChain: InputChain | null = null;
  /** What the input chain captures, for a new capture after a rest. */
  private capture: CaptureSettings = {};
  /** A new capture for the resting chain is on its way; dropped when the chain rests again first. */
  private recapturing: Promise<unknown> | null = null;
  private localMicTrack: LocalMicrophoneTrack | null = null;
  /** The input chain's track as published; null when the LiveKit client captures on its own. */
  private publishedTrack: MediaStreamTrack | null = null;

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: LocalMicrophoneDeps,
  ) {}

  /** What the microphone sends when it is published: nothing in push-to-talk mode or after a mute. */
  private startsSilent(): boolean {
    return !!this.ctx.settings().pttMode || this.ctx.state.get().isMuted;
  }

  /** Publishes the input chain; when it cannot be built, the LiveKit client's own capture. */
  async join(): Promise<void> {
    try {
      await this.publishInputChain();
    } catch (error) {
      if (this.ctx.lifetime.ended) return;
      this.ctx.log("[VoiceRoom] Microphone error:", error);
      this.release();
      const silent = this.startsSilent();
      const publication = await this.ctx.room.localParticipant.setMicrophoneEnabled(
        true,
        fallbackCaptureOptions(this.ctx.settings()),
      );
      if (this.ctx.lifetime.ended) return;
      this.localMicTrack = publication?.track ?? null;
      // The LiveKit client publishes its own capture open: close it at once.
      if (silent) await this.localMicTrack?.mute().catch(() => undefined);
    }
  }

  private async publishInputChain(): Promise<void> {
    const settings = this.ctx.settings();
    const { micDeviceId, noiseSuppression } = settings;
    const chain = await openInputChain(settings, {
      media: this.deps.media,
      loadSuppressor: this.deps.loadSuppressor,
      log: this.ctx.log,
    });
    if (this.ctx.lifetime.ended) {
      closeInputChain(chain);
      return;
    }
    this.inputChain = chain;
    this.capture = { micDeviceId, noiseSuppression };
    this.deps.roomMicrophone.set({ current: { chain, capture: this.capture } });
    const track = publishableTrack(chain);
    this.publishedTrack = track;
    // Published already silent: the first instants of a push-to-talk join must not reach the room.
    const silent = this.startsSilent();
    track.enabled = !silent;
    holdInputChain(chain, silent);
    const publication = await this.ctx.room.localParticipant.publishTrack(track, {
      name: "microphone",
      source: Track.Source.Microphone,
      audioPreset: { maxBitrate: AUDIO_BITRATE },
      dtx: true,
      red: true,
    });
    if (this.ctx.lifetime.ended) return;
    this.localMicTrack = publication.track ?? null;
    if (silent) await this.localMicTrack?.mute().catch(() => undefined);
  }

  reset(): void {
    this.release();
  }

  close(): void {
    this.release();
  }

  private release(): void {
    const { roomMicrophone } = this.deps;
    if (this.inputChain && roomMicrophone.get().current?.chain === this.inputChain) {
      roomMicrophone.set({ current: null });
    }
    if (this.inputChain) closeInputChain(this.inputChain);
    this.inputChain = null;
    this.recapturing = null;
    this.localMicTrack = null;
    this.publishedTrack = null;
  }

  /** The input volume applies at once. */
  setInputVolume(volume: number): void {
    if (this.inputChain) this.inputChain.gain.gain.value = volume / 100;
  }

  /** Opens or closes what is published. */
  setMuted(muted: boolean): void {
    // The sound goes out as soon as the track is enabled: at once, not after the LiveKit client's unmute,
    // which waits for its lock behind whatever the page does next (redrawing the room, for one).
    if (this.publishedTrack) this.publishedTrack.enabled = !muted;
    if (this.inputChain) this.followCapture(this.inputChain, muted);
    const track =
      this.localMicTrack ?? this.ctx.room.localParticipant.getTrackPublication(Track.Source.Microphone)?.track;
    try {
      void (muted ? track?.mute() : track?.unmute())?.catch(() => undefined);
    } catch {
      // the track may already be gone with its room
    }
  }

  /** The input chain opens or closes with the microphone; a player's own mute lets its capture rest. */
  private followCapture(chain: InputChain, muted: boolean): void {
    if (muted && !this.ctx.settings().pttMode) {
      this.recapturing = null;
      restCapture(chain);
      return;
    }
    if (chain.stream) {
      holdInputChain(chain, muted);
      return;
    }
    // One capture at a time; when it arrives it follows the newest state.
    if (this.recapturing) return;
    this.recapture(chain);
  }

  private recapture(chain: InputChain): void {
    const capturing = this.deps.media.getUserMedia(microphoneConstraints(this.capture)).then(
      (stream) => {
        if (this.recapturing !== capturing || this.inputChain !== chain || this.ctx.lifetime.ended) {
          stopStream(stream);
          return;
        }
        this.recapturing = null;
        chain.stream = stream;
        this.followCapture(chain, this.ctx.state.get().isMuted);
      },
      (error: unknown) => {
        if (this.recapturing !== capturing) return;
        this.recapturing = null;
        this.ctx.log("[VoiceRoom] Microphone error:", error);
        if (this.ctx.lifetime.ended) return;
        this.deps.showToast?.(TEXTS.microphoneRefused, "error");
        this.deps.onRefused();
      },
    );
    this.recapturing = capturing;
  }
}
