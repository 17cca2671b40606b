// One voice room connection on LiveKit, made of its parts: the connection's life (connecting, retrying,
// leaving, tear-down), the player's microphone, what the player hears, who is in the room, and the chat
// channel. The parts share the room, its state and its lifetime: once the room is torn down, nothing of
// an old connection reaches a newer one.
import { Room } from "livekit-client";
import type { VoiceRoomSettings } from "../foundation/contracts";
import type { AudioOutput } from "../foundation/audioOutput";
import type { VoiceRoomHandle } from "../foundation/features";
import { host as realHost, type Host } from "../foundation/host";
import { createLifetime } from "../foundation/lifetime";
import { createStore } from "../foundation/store";
import type { ShowToast } from "../foundation/toast";
import { ChatChannel } from "./chatChannel";
import { ConnectionLife } from "./connectionLife";
import { browserMedia, type MediaFacilities } from "./microphone";
import { MicrophoneControl } from "./microphoneControl";
import { loadNoiseSuppressor, type SuppressorLoader } from "./noiseSuppressor";
import { remoteAudio as sharedRemoteAudio, type RemoteAudioElements } from "./remoteAudio";
import { RemoteOutput } from "./remoteOutput";
import { RoomParticipants } from "./roomParticipants";
import { roomMicrophone as sharedRoomMicrophone, type RoomMicrophoneStore } from "./roomMicrophone";
import { loadVoiceGate, type VoiceGateLoader } from "./voiceGateNode";
import { INITIAL_STATE, type RoomLike, type VoiceRoomCallbacks, type VoiceRoomState } from "./voiceRoom";

export interface VoiceRoomDeps {
  livekitUrl: string;
  createRoom?: () => RoomLike;
  media?: MediaFacilities;
  /** RNNoise for the microphone when strong noise suppression is on. */
  loadSuppressor?: SuppressorLoader;
  /** The voice gate of voice activation. */
  loadVoiceGate?: VoiceGateLoader;
  remoteAudio?: RemoteAudioElements;
  /** Where amplified participants are heard; the page's shared output unless given. */
  output?: AudioOutput;
  /** Where the microphone check finds the room's input chain. */
  roomMicrophone?: RoomMicrophoneStore;
  document?: Document;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  now?: () => number;
  log?: (...args: unknown[]) => void;
  logError?: (...args: unknown[]) => void;
  /** Tells the player of a microphone that does not open. */
  showToast?: ShowToast;
  /** Confirmation tone of the mute and deafen toggles. */
  playTone?: (frequency: number) => void;
  /** Flashes the host's microphone badge. */
  showMuteOverlay?: (muted: boolean) => void;
  /** The host's push-to-talk listener. */
  host?: Host;
  /** Where in-window push-to-talk listens for keys and mouse buttons. */
  window?: EventTarget;
}

export class VoiceRoomConnection implements VoiceRoomHandle {
  /** Mute, the mode and push-to-talk. */
  readonly microphone: MicrophoneControl;
  private readonly output: RemoteOutput;
  private readonly chat: ChatChannel;
  private readonly life: ConnectionLife;
  private readonly state = createStore<VoiceRoomState>(INITIAL_STATE);
  private readonly lifetime = createLifetime();
  private readonly unsubscribes = new Set<() => void>();

  constructor(
    readonly roomName: string,
    token: string,
    callbacks: VoiceRoomCallbacks,
    private settings: VoiceRoomSettings,
    deps: VoiceRoomDeps,
  ) {
    const ctx = {
      room: deps.createRoom ? deps.createRoom() : (new Room() as unknown as RoomLike),
      state: this.state,
      lifetime: this.lifetime,
      callbacks,
      settings: () => this.settings,
      log: deps.log ?? console.log,
      logError: deps.logError ?? console.error,
    };
    const media = deps.media ?? browserMedia;
    this.output = new RemoteOutput(ctx, {
      audio: deps.remoteAudio ?? sharedRemoteAudio,
      output: deps.output,
      document: deps.document ?? document,
      playTone: deps.playTone,
    });
    this.microphone = new MicrophoneControl(ctx, {
      media,
      loadSuppressor: deps.loadSuppressor ?? loadNoiseSuppressor,
      loadVoiceGate: deps.loadVoiceGate ?? loadVoiceGate,
      roomMicrophone: deps.roomMicrophone ?? sharedRoomMicrophone,
      showToast: deps.showToast,
      host: deps.host ?? realHost,
      window: deps.window ?? window,
      playTone: deps.playTone,
      showMuteOverlay: deps.showMuteOverlay,
    });
    this.chat = new ChatChannel(ctx, deps.now ?? Date.now);
    this.life = new ConnectionLife(ctx, {
      roomName,
      livekitUrl: deps.livekitUrl,
      token,
      lifetime: this.lifetime,
      // The order they join in: sound may play, the microphone is published, the list is reported.
      parts: [this.output, this.microphone.capture, this.microphone, new RoomParticipants(ctx), this.chat],
      onReady: (ready) => this.microphone.setReady(ready),
      setTimeout: deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms)),
      clearTimeout: deps.clearTimeout ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>)),
    });
  }

  getState(): VoiceRoomState {
    return this.state.get();
  }

  subscribe(listener: (state: VoiceRoomState) => void): () => void {
    const unsubscribe = this.state.subscribe((state) => listener(state));
    this.unsubscribes.add(unsubscribe);
    return () => {
      unsubscribe();
      this.unsubscribes.delete(unsubscribe);
    };
  }

  /** Volumes, the output device and the mode apply at once; microphone choices at the next connection. */
  updateSettings(settings: VoiceRoomSettings): void {
    const previous = this.settings;
    this.settings = settings;
    if (this.lifetime.ended) return;
    this.output.settingsChanged(previous);
    this.microphone.settingsChanged(previous);
  }

  start(): void {
    this.life.start();
  }

  toggleMute(): void {
    this.microphone.toggleMute();
  }

  toggleDeafen(): void {
    this.output.toggleDeafen();
  }

  isMuted(): boolean {
    return this.state.get().isMuted;
  }

  isDeafened(): boolean {
    return this.state.get().isDeafened;
  }

  sendChatMessage(text: string): Promise<boolean> {
    return this.chat.send(text);
  }

  /** The audio-blocked banner's button. */
  unblockAudio(): void {
    this.output.unblockAudio();
  }

  /** The leave button: disconnect, then tell the room list, which reports the departure. */
  leave(): Promise<void> {
    return this.life.leave();
  }

  destroy(): void {
    if (this.lifetime.ended) return;
    this.life.destroy();
    for (const unsubscribe of this.unsubscribes) unsubscribe();
    this.unsubscribes.clear();
  }
}
