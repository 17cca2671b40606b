// The player's microphone as the room publishes it: the capture, through the input chain's graph while one
// of its stages has work, or the LiveKit client's own capture when ours fails, opened and closed at once.
// A muted open microphone lets its capture rest and captures anew when opened; a device that refuses then
// is told to the player. With voice activation the sender rests while the player is silent.
import { Track } from "livekit-client";
import type { ShowToast } from "../foundation/toast";
import type { VoiceRoomSettings } from "../foundation/contracts";
import {
  AUDIO_BITRATE,
  closeInputChain,
  fallbackCaptureOptions,
  holdInputChain,
  microphoneConstraints,
  needsProcessing,
  openInputChain,
  restCapture,
  sentTrack,
  stopStream,
  syncInputGraph,
  type CaptureSettings,
  type InputChain,
  type MediaFacilities,
} from "./microphone";
import type { SuppressorLoader } from "./noiseSuppressor";
import { VoiceActivation } from "./voiceActivation";
import type { VoiceGateLoader } from "./voiceGateNode";
import type { RoomMicrophoneStore } from "./roomMicrophone";
import { TEXTS } from "./texts";
import type { LocalMicrophoneTrack, RoomPart, RoomPartContext } from "./voiceRoom";

export interface LocalMicrophoneDeps {
  media: MediaFacilities;
  /** RNNoise for the microphone when strong noise suppression is on. */
  loadSuppressor: SuppressorLoader;
  /** The voice gate of voice activation. */
  loadVoiceGate: VoiceGateLoader;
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
  private readonly activation: VoiceActivation;
  /** Route changes, one after the other. */
  private routing: Promise<void> = Promise.resolve();

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: LocalMicrophoneDeps,
  ) {
    this.activation = new VoiceActivation({
      load: deps.loadVoiceGate,
      log: ctx.log,
      sender: () => this.localMicTrack?.sender,
      track: () => this.publishedTrack,
    });
  }

  /** Voice activation's threshold while it applies: an open microphone with a threshold set. */
  private wantedThreshold(settings: VoiceRoomSettings = this.ctx.settings()): number | null {
    return settings.pttMode ? null : (settings.activationThreshold ?? null);
  }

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
    const { micDeviceId, noiseSuppression, strongNoiseSuppression, echoCancellation } = settings;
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
    this.capture = { micDeviceId, noiseSuppression, strongNoiseSuppression, echoCancellation };
    this.deps.roomMicrophone.set({ current: { chain, capture: this.capture } });
    await this.activation.follow(chain, this.wantedThreshold(settings));
    if (this.inputChain !== chain) return;
    chain.processed = needsProcessing(chain);
    // Published already silent: the first instants of a push-to-talk join must not reach the room.
    const silent = this.startsSilent();
    holdInputChain(chain, silent);
    const track = sentTrack(chain)!;
    this.publishedTrack = track;
    track.enabled = !silent;
    this.activation.setMicrophoneOpen(!silent);
    const publication = await this.ctx.room.localParticipant.publishTrack(track, {
      name: "microphone",
      source: Track.Source.Microphone,
      audioPreset: { maxBitrate: AUDIO_BITRATE },
      dtx: true,
      red: true,
    });
    if (this.ctx.lifetime.ended) return;
    this.localMicTrack = publication.track ?? null;
    this.activation.trackReplaced();
    if (silent) await this.localMicTrack?.mute().catch(() => undefined);
  }

  /**
   * What is published follows what the graph has to do: the graph's output while a stage has work, the
   * capture itself otherwise. A new track goes onto the sender in place of the old one; the publication stays.
   */
  private reroute(): Promise<void> {
    this.routing = this.routing.then(async () => {
      const chain = this.inputChain;
      if (!chain || !this.localMicTrack) return;
      chain.processed = needsProcessing(chain);
      syncInputGraph(chain);
      const track = sentTrack(chain);
      if (!track || track === this.publishedTrack) return this.activation.applySending();
      track.enabled = this.publishedTrack?.enabled ?? !this.ctx.state.get().isMuted;
      this.publishedTrack = track;
      try {
        await this.localMicTrack.replaceTrack?.(track, true);
      } catch (error) {
        this.ctx.log("[VoiceRoom] Microphone error:", error);
      }
      if (this.inputChain === chain) this.activation.trackReplaced();
    });
    return this.routing;
  }

  /** Voice activation follows the mode and the threshold at once. */
  async followVoiceActivation(): Promise<void> {
    const chain = this.inputChain;
    if (!chain) return;
    await this.activation.follow(chain, this.wantedThreshold());
    if (this.inputChain === chain) await this.reroute();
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
    this.activation.forget();
    this.recapturing = null;
    this.localMicTrack = null;
    this.publishedTrack = null;
  }

  /** The input volume applies at once; at 100 % its gain stage has no work. */
  setInputVolume(volume: number): void {
    if (!this.inputChain) return;
    this.inputChain.gain.gain.value = volume / 100;
    void this.reroute();
  }

  /** Opens or closes what is published. */
  setMuted(muted: boolean): void {
    // The sound goes out as soon as the track is enabled: at once, not after the LiveKit client's unmute,
    // which waits for its lock behind whatever the page does next (redrawing the room, for one).
    if (this.publishedTrack) this.publishedTrack.enabled = !muted;
    this.activation.setMicrophoneOpen(!muted);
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
        // Unprocessed, the new capture's own track is what the room hears now.
        if (!chain.processed) void this.reroute();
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
