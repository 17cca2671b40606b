// One voice room connection on LiveKit: connecting with retries, the microphone
// input chain, remote audio, participant records, chat data, and tear-down.
// Every asynchronous step checks the torn-down mark, so nothing from an old
// connection reaches a newer one.
import { ConnectionState, DisconnectReason, Room, RoomEvent, Track } from "livekit-client";
import { decodeChatData, encodeChatData, type ReceivedChatMessage } from "./chatData";
import {
  AUDIO_BITRATE,
  browserMedia,
  chosenDevice,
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
import { loadNoiseSuppressor, type SuppressorLoader } from "./noiseSuppressor";
import { host as realHost, type Host } from "../foundation/host";
import type { ParticipantRecord, VoiceRoomSettings } from "../foundation/contracts";
import type { VoiceRoomHandle } from "../foundation/features";
import { buildParticipantRecords, type ParticipantSource } from "./participants";
import { effectivePttKey, startPushToTalk } from "./pushToTalk";
import {
  remoteAudio as sharedRemoteAudio,
  type AttachableTrack,
  type OutputLevels,
  type RemoteAudioElements,
} from "./remoteAudio";
import { roomMicrophone as sharedRoomMicrophone, type RoomMicrophoneStore } from "./roomMicrophone";
import { TEXTS } from "./texts";

export const CONNECT_ATTEMPTS = 3;
export const RETRY_DELAY_MS = 2000;

/** Reasons by which the other side ended the connection for good; any other loss is retried. */
const ENDED_BY_SERVER: ReadonlySet<DisconnectReason> = new Set([
  DisconnectReason.PARTICIPANT_REMOVED,
  DisconnectReason.ROOM_DELETED,
  DisconnectReason.ROOM_CLOSED,
  DisconnectReason.DUPLICATE_IDENTITY,
]);

export type ConnectionStatus = "connecting" | "connected" | "disconnected" | "retrying" | "failed";

export interface VoiceRoomState {
  participants: ParticipantRecord[];
  isMuted: boolean;
  isDeafened: boolean;
  connected: boolean;
  status: ConnectionStatus;
  error: string | null;
  audioBlocked: boolean;
}

export interface VoiceRoomCallbacks {
  onLeave?: () => void;
  onParticipantsChange?: (participants: ParticipantRecord[]) => void;
  onParticipantCountChange?: (count: number) => void;
  onDisconnecting?: (roomName: string, remaining: number) => void;
  onKicked?: () => void;
  onMuteChange?: (muted: boolean) => void;
  onChatMessage?: (message: ReceivedChatMessage) => void;
  onParticipantJoin?: (identity: string) => void;
  onParticipantLeave?: (identity: string) => void;
}

export type { VoiceRoomSettings };

export interface LocalMicrophoneTrack {
  mute(): Promise<unknown>;
  unmute(): Promise<unknown>;
}

/** The part of a LiveKit track publication the mute events carry. */
interface RemotePublication {
  kind: string;
  isMuted: boolean;
}

interface TrackHolder {
  track?: LocalMicrophoneTrack;
}

/** The part of a LiveKit room this connection uses; the real `Room` fits it. */
export interface RoomLike {
  on(event: string, listener: (...args: never[]) => void): unknown;
  off(event: string, listener: (...args: never[]) => void): unknown;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
  startAudio(): Promise<void>;
  readonly canPlaybackAudio: boolean;
  /**
   * The LiveKit client's own context (livekit-client 2.x keeps it outside its typings). It serves only to
   * tell whether sound may play, and the web-audio mixing and track processors this app does not use.
   */
  readonly audioContext?: AudioContext;
  readonly remoteParticipants: Map<string, ParticipantSource>;
  readonly localParticipant: ParticipantSource & {
    publishTrack(track: MediaStreamTrack, options: object): Promise<TrackHolder>;
    setMicrophoneEnabled(enabled: boolean, options?: object): Promise<TrackHolder | undefined>;
    publishData(data: Uint8Array, options: { reliable: boolean }): Promise<void>;
    getTrackPublication(source: Track.Source): TrackHolder | undefined;
  };
}

export interface VoiceRoomDeps {
  livekitUrl: string;
  createRoom?: () => RoomLike;
  media?: MediaFacilities;
  /** RNNoise for the microphone when noise suppression is on. */
  loadSuppressor?: SuppressorLoader;
  remoteAudio?: RemoteAudioElements;
  /** Where the microphone check finds the room's input chain. */
  roomMicrophone?: RoomMicrophoneStore;
  document?: Document;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  now?: () => number;
  log?: (...args: unknown[]) => void;
  logError?: (...args: unknown[]) => void;
  /** Confirmation tone of the mute and deafen toggles. */
  playTone?: (frequency: number) => void;
  /** Flashes the host's microphone badge. */
  showMuteOverlay?: (muted: boolean) => void;
  /** The host's push-to-talk listener. */
  host?: Host;
  /** Where in-window push-to-talk listens for keys and mouse buttons. */
  window?: EventTarget;
}

const INITIAL_STATE: VoiceRoomState = {
  participants: [],
  isMuted: false,
  isDeafened: false,
  connected: false,
  status: "connecting",
  error: null,
  audioBlocked: false,
};

type Listener = (...args: never[]) => void;

export class VoiceRoomConnection implements VoiceRoomHandle {
  private readonly room: RoomLike;
  private readonly media: MediaFacilities;
  private readonly audio: RemoteAudioElements;
  private readonly roomMicrophone: RoomMicrophoneStore;
  private readonly doc: Document;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly now: () => number;
  private readonly log: (...args: unknown[]) => void;
  private readonly logError: (...args: unknown[]) => void;

  private state: VoiceRoomState = INITIAL_STATE;
  private readonly stateListeners = new Set<(state: VoiceRoomState) => void>();
  private subscriptions: Array<[string, Listener]> = [];
  private attempts = 0;
  private retryTimer: unknown = null;
  private tornDown = false;
  /** The leave button was pressed: the room list reports the departure, the tear-down does not. */
  private leaving = false;
  private endedFromOutside = false;
  private hasConnected = false;
  private inputChain: InputChain | null = null;
  /** What the input chain captures, for a new capture after a rest. */
  private capture: CaptureSettings = {};
  /** A new capture for the resting chain is on its way; dropped when the chain rests again first. */
  private recapturing: Promise<unknown> | null = null;
  private localMicTrack: LocalMicrophoneTrack | null = null;
  /** The input chain's track as published; null when the LiveKit client captures on its own. */
  private publishedTrack: MediaStreamTrack | null = null;
  private outputContext: AudioContext | null = null;
  /** Connected with the microphone published: the mode applies and push-to-talk may listen. */
  private ready = false;
  private wasReady = false;
  /** A push-to-talk press is in effect; makes press and release idempotent. */
  private held = false;
  private pushToTalk: { key: string; stop: () => void } | null = null;

  constructor(
    readonly roomName: string,
    private readonly token: string,
    private callbacks: VoiceRoomCallbacks,
    private settings: VoiceRoomSettings,
    private readonly deps: VoiceRoomDeps,
  ) {
    this.room = deps.createRoom ? deps.createRoom() : (new Room() as unknown as RoomLike);
    this.media = deps.media ?? browserMedia;
    this.audio = deps.remoteAudio ?? sharedRemoteAudio;
    this.roomMicrophone = deps.roomMicrophone ?? sharedRoomMicrophone;
    this.doc = deps.document ?? document;
    this.setTimer = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimeout ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    this.now = deps.now ?? Date.now;
    this.log = deps.log ?? console.log;
    this.logError = deps.logError ?? console.error;
  }

  getState(): VoiceRoomState {
    return this.state;
  }

  subscribe(listener: (state: VoiceRoomState) => void): () => void {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  /** Newest callbacks win; the connection never restarts for them. */
  setCallbacks(callbacks: VoiceRoomCallbacks): void {
    this.callbacks = callbacks;
  }

  /** Volumes and the output device apply at once; microphone choices at the next connection. */
  updateSettings(settings: VoiceRoomSettings): void {
    const previous = this.settings;
    this.settings = settings;
    if (this.tornDown) return;
    if (settings.inputVolume !== previous.inputVolume && this.inputChain) {
      this.inputChain.gain.gain.value = settings.inputVolume / 100;
    }
    if (
      settings.outputVolume !== previous.outputVolume ||
      settings.speakerDeviceId !== previous.speakerDeviceId ||
      settings.playerVolumes !== previous.playerVolumes
    ) {
      this.applyOutputLevels();
    }
    if (!!settings.pttMode !== !!previous.pttMode) this.applyMode();
    this.syncPushToTalk();
  }

  start(): void {
    void this.connect();
  }

  isTornDown(): boolean {
    return this.tornDown;
  }

  private setState(patch: Partial<VoiceRoomState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.stateListeners) listener(this.state);
    const ready = this.state.connected && this.hasConnected && !this.tornDown;
    if (ready === this.ready) return;
    this.ready = ready;
    // Back from a LiveKit reconnection an open microphone keeps the player's mute; push-to-talk closes
    // again, since a release may have gone unheard while its listener was down.
    if (ready && (!this.wasReady || this.settings.pttMode)) this.applyMode(!this.wasReady);
    if (ready) this.wasReady = true;
    this.syncPushToTalk();
  }

  /**
   * Push-to-talk starts muted; an open microphone starts open, unless the player (or the room's owner)
   * muted it while the room was connecting.
   */
  private applyMode(connecting = false): void {
    this.held = false;
    this.setMicrophoneMuted(!!this.settings.pttMode || (connecting && this.state.isMuted));
  }

  /** What the microphone sends when it is published: nothing in push-to-talk mode or after a mute. */
  private startsSilent(): boolean {
    return !!this.settings.pttMode || this.state.isMuted;
  }

  /** One push-to-talk set-up while ready in push-to-talk mode, renewed when its combination changes. */
  private syncPushToTalk(): void {
    const key = this.ready && this.settings.pttMode ? effectivePttKey(this.settings.pttKey) : null;
    if (key === (this.pushToTalk?.key ?? null)) return;
    this.pushToTalk?.stop();
    this.pushToTalk = null;
    if (key === null) return;
    const stop = startPushToTalk(this.deps.host ?? realHost, this.deps.window ?? window, key, {
      press: () => this.pushToTalkPress(),
      release: () => this.pushToTalkRelease(),
    });
    this.pushToTalk = { key, stop };
  }

  /** Opens the microphone while held; no tone, no overlay. */
  pushToTalkPress(): void {
    if (this.held || !this.pushToTalk) return;
    this.held = true;
    this.setMicrophoneMuted(false);
  }

  pushToTalkRelease(): void {
    if (!this.held) return;
    this.held = false;
    this.setMicrophoneMuted(true);
  }

  private async connect(): Promise<void> {
    this.setState({ status: "connecting", error: null });
    this.audio.removeAll(this.doc);
    try {
      this.subscribeRoomEvents();
      await this.room.connect(this.deps.livekitUrl, this.token);
      if (this.tornDown) {
        void this.room.disconnect().catch(() => undefined);
        return;
      }
      try {
        await this.room.startAudio();
        this.restRoomContext();
      } catch {
        if (!this.room.canPlaybackAudio && !this.tornDown) this.setState({ audioBlocked: true });
      }
      if (this.tornDown) return;
      await this.publishMicrophone();
      if (this.tornDown) return;
      this.refreshParticipants();
      const count = this.room.remoteParticipants.size + 1;
      this.log("[VoiceRoom] Connected, initial count=" + count);
      this.callbacks.onParticipantCountChange?.(count);
      this.attempts = 0;
      this.hasConnected = true;
      this.setState({ connected: true, status: "connected" });
    } catch (error) {
      if (this.tornDown) return;
      this.logError("Connection error:", error);
      this.attempts += 1;
      if (this.attempts < CONNECT_ATTEMPTS) {
        this.setState({ status: "retrying", error: TEXTS.attempt(this.attempts, CONNECT_ATTEMPTS) });
        this.retryTimer = this.setTimer(() => void this.retry(), RETRY_DELAY_MS);
      } else {
        const message = error instanceof Error ? error.message : String(error);
        this.setState({
          status: "failed",
          error: TEXTS.connectFailed(message),
        });
      }
    }
  }

  private async retry(): Promise<void> {
    this.retryTimer = null;
    if (this.tornDown) return;
    this.unsubscribeRoomEvents();
    // A failure after connecting (the microphone) leaves the room up; start clean.
    this.releaseMicrophone();
    await this.room.disconnect().catch(() => undefined);
    if (this.tornDown) return;
    await this.connect();
  }

  private async publishMicrophone(): Promise<void> {
    const { micDeviceId, noiseSuppression } = this.settings;
    try {
      const chain = await openInputChain(this.settings, {
        media: this.media,
        loadSuppressor: this.deps.loadSuppressor ?? loadNoiseSuppressor,
        log: this.log,
      });
      if (this.tornDown) {
        closeInputChain(chain);
        return;
      }
      this.inputChain = chain;
      this.capture = { micDeviceId, noiseSuppression };
      this.roomMicrophone.set({ current: { chain, capture: this.capture } });
      const track = publishableTrack(chain);
      this.publishedTrack = track;
      // Published already silent: the first instants of a push-to-talk join must not reach the room.
      const silent = this.startsSilent();
      track.enabled = !silent;
      holdInputChain(chain, silent);
      const publication = await this.room.localParticipant.publishTrack(track, {
        name: "microphone",
        source: Track.Source.Microphone,
        audioPreset: { maxBitrate: AUDIO_BITRATE },
        dtx: true,
        red: true,
      });
      if (this.tornDown) return;
      this.localMicTrack = publication.track ?? null;
      if (silent) await this.localMicTrack?.mute().catch(() => undefined);
    } catch (error) {
      if (this.tornDown) return;
      this.log("[VoiceRoom] Microphone error:", error);
      this.releaseMicrophone();
      const silent = this.startsSilent();
      const publication = await this.room.localParticipant.setMicrophoneEnabled(
        true,
        fallbackCaptureOptions(this.settings),
      );
      if (this.tornDown) return;
      this.localMicTrack = publication?.track ?? null;
      // The LiveKit client publishes its own capture open: close it at once.
      if (silent) await this.localMicTrack?.mute().catch(() => undefined);
    }
  }

  private releaseMicrophone(): void {
    if (this.inputChain && this.roomMicrophone.get().current?.chain === this.inputChain) {
      this.roomMicrophone.set({ current: null });
    }
    if (this.inputChain) closeInputChain(this.inputChain);
    this.inputChain = null;
    this.recapturing = null;
    this.localMicTrack = null;
    this.publishedTrack = null;
  }

  private subscribeRoomEvents(): void {
    const on = (event: string, handler: (...args: never[]) => void) => {
      const guarded = ((...args: never[]) => {
        if (!this.tornDown && !this.leaving) handler(...args);
      }) as Listener;
      this.room.on(event, guarded);
      this.subscriptions.push([event, guarded]);
    };
    const refresh = () => this.refreshParticipants();

    on(RoomEvent.ParticipantConnected, (participant: ParticipantSource) => {
      this.refreshParticipants();
      const count = this.room.remoteParticipants.size + 1;
      this.log(`[VoiceRoom] ParticipantConnected: ${participant.identity}, count=${count}`);
      this.callbacks.onParticipantCountChange?.(count);
      this.callbacks.onParticipantJoin?.(participant.identity);
    });
    on(RoomEvent.ParticipantDisconnected, (participant: ParticipantSource) => {
      this.audio.remove(participant.identity);
      this.refreshParticipants();
      const count = this.room.remoteParticipants.size + 1;
      this.log(`[VoiceRoom] ParticipantDisconnected: ${participant.identity}, count=${count}`);
      this.callbacks.onParticipantCountChange?.(count);
      this.callbacks.onParticipantLeave?.(participant.identity);
    });
    for (const event of [RoomEvent.ActiveSpeakersChanged, RoomEvent.LocalTrackPublished, RoomEvent.TrackPublished]) {
      on(event, refresh);
    }
    for (const [event, muted] of [
      [RoomEvent.TrackMuted, true],
      [RoomEvent.TrackUnmuted, false],
    ] as const) {
      on(event, (publication: RemotePublication, participant: ParticipantSource) => {
        this.refreshParticipants();
        // The local player's own track has no element here.
        if (publication.kind === Track.Kind.Audio) {
          this.reportRefusedPlay(this.audio.setMuted(participant.identity, muted));
        }
      });
    }
    on(
      RoomEvent.TrackSubscribed,
      (track: AttachableTrack & { kind: string }, publication: RemotePublication, participant: ParticipantSource) => {
        if (track.kind !== Track.Kind.Audio) return;
        this.reportRefusedPlay(
          this.audio.attach(
            participant.identity,
            participant.name || participant.identity,
            track,
            this.outputLevels(),
            () => this.useOutputContext(),
            this.doc,
            publication.isMuted,
          ),
        );
      },
    );
    on(
      RoomEvent.TrackUnsubscribed,
      (track: AttachableTrack & { kind: string }, _publication: unknown, participant: ParticipantSource) => {
        if (track.kind !== Track.Kind.Audio) return;
        track.detach();
        this.audio.remove(participant.identity, track);
      },
    );
    on(RoomEvent.ConnectionStateChanged, (connectionState: ConnectionState) => {
      const connected = connectionState === ConnectionState.Connected;
      if (connected) this.setState({ connected, status: "connected" });
      else if (connectionState === ConnectionState.Disconnected) this.setState({ connected, status: "disconnected" });
      else this.setState({ connected });
    });
    on(RoomEvent.Disconnected, (reason?: DisconnectReason) => {
      this.log("[VoiceRoom] Disconnected, reason=" + reason);
      // A failed connection attempt also ends in this event; only a room that was up can be ended from outside.
      if (reason === DisconnectReason.CLIENT_INITIATED || !this.hasConnected) return;
      if (reason !== undefined && ENDED_BY_SERVER.has(reason)) {
        this.endedFromOutside = true;
        this.callbacks.onKicked?.();
        return;
      }
      // The media server went away (a restart, a lost network) and the LiveKit client gave up: the room is
      // connected again, with the same attempts as at first.
      this.hasConnected = false;
      this.attempts = 0;
      this.setState({ connected: false });
      void this.retry();
    });
    on(RoomEvent.DataReceived, (payload: Uint8Array, participant?: ParticipantSource) => {
      try {
        const message = decodeChatData(payload, participant, this.now());
        if (message) this.callbacks.onChatMessage?.(message);
      } catch (error) {
        this.logError("Error", error);
      }
    });
    on(RoomEvent.AudioPlaybackStatusChanged, () => {
      this.setState({ audioBlocked: !this.room.canPlaybackAudio });
    });
  }

  private unsubscribeRoomEvents(): void {
    for (const [event, listener] of this.subscriptions) this.room.off(event, listener);
    this.subscriptions = [];
  }

  private refreshParticipants(): void {
    const participants = buildParticipantRecords(this.room.localParticipant, this.room.remoteParticipants.values());
    this.setState({ participants });
    this.callbacks.onParticipantsChange?.(participants);
  }

  private useOutputContext(): AudioContext {
    if (!this.outputContext) this.outputContext = this.media.createAudioContext({});
    const context = this.outputContext;
    if (context.state === "suspended") {
      context.resume().catch(() => {
        if (!this.tornDown) this.setState({ audioBlocked: true });
      });
    }
    return context;
  }

  private outputLevels(): OutputLevels {
    return {
      outputVolume: this.settings.outputVolume,
      deafened: this.state.isDeafened,
      sinkId: chosenDevice(this.settings.speakerDeviceId) ?? "",
      playerVolumes: this.settings.playerVolumes ?? {},
    };
  }

  private applyOutputLevels(): void {
    this.reportRefusedPlay(this.audio.applyLevels(this.outputLevels()));
  }

  private reportRefusedPlay(play: Promise<boolean>): void {
    void play.then((refused) => {
      if (refused && !this.tornDown) this.setState({ audioBlocked: true });
    });
  }

  private findLocalMicTrack(): LocalMicrophoneTrack | null {
    return this.localMicTrack ?? this.room.localParticipant.getTrackPublication(Track.Source.Microphone)?.track ?? null;
  }

  /** Opens or closes the published microphone without a tone (push-to-talk, mode switches). */
  setMicrophoneMuted(muted: boolean): void {
    if (this.tornDown) return;
    // The sound goes out as soon as the track is enabled: at once, not after the LiveKit client's unmute,
    // which waits for its lock behind whatever the page does next (redrawing the room, for one).
    if (this.publishedTrack) this.publishedTrack.enabled = !muted;
    if (this.inputChain) this.followCapture(this.inputChain, muted);
    const track = this.findLocalMicTrack();
    try {
      void (muted ? track?.mute() : track?.unmute())?.catch(() => undefined);
    } catch {
      // the track may already be gone with its room
    }
    if (this.state.isMuted !== muted) {
      this.setState({ isMuted: muted });
      this.callbacks.onMuteChange?.(muted);
    }
  }

  /** The input chain opens or closes with the microphone; a player's own mute lets its capture rest. */
  private followCapture(chain: InputChain, muted: boolean): void {
    if (muted && !this.settings.pttMode) {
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
    const capturing = this.media.getUserMedia(microphoneConstraints(this.capture)).then(
      (stream) => {
        if (this.recapturing !== capturing || this.inputChain !== chain || this.tornDown) {
          stopStream(stream);
          return;
        }
        this.recapturing = null;
        chain.stream = stream;
        this.followCapture(chain, this.state.isMuted);
      },
      (error: unknown) => {
        if (this.recapturing !== capturing) return;
        this.recapturing = null;
        this.log("[VoiceRoom] Microphone error:", error);
        // Not heard, so not shown open.
        if (!this.tornDown) this.setMicrophoneMuted(true);
      },
    );
    this.recapturing = capturing;
  }

  toggleMute(): void {
    if (this.tornDown) return;
    const muted = !this.state.isMuted;
    this.setMicrophoneMuted(muted);
    this.deps.playTone?.(muted ? 300 : 500);
    this.deps.showMuteOverlay?.(muted);
  }

  toggleDeafen(): void {
    if (this.tornDown) return;
    const deafened = !this.state.isDeafened;
    this.setState({ isDeafened: deafened });
    this.applyOutputLevels();
    this.deps.playTone?.(deafened ? 200 : 400);
  }

  isMuted(): boolean {
    return this.state.isMuted;
  }

  isDeafened(): boolean {
    return this.state.isDeafened;
  }

  async sendChatMessage(text: string): Promise<boolean> {
    const trimmed = text.trim();
    if (!this.state.connected || !trimmed || this.tornDown) return false;
    try {
      await this.room.localParticipant.publishData(encodeChatData(trimmed, this.now()), { reliable: true });
      return true;
    } catch (error) {
      this.logError("Error", error);
      return false;
    }
  }

  /**
   * Once sound may play, LiveKit's context has told what it could: suspended, it renders no silence to an
   * output stream of its own for as long as the room lasts. The room's sound plays through its elements.
   */
  private restRoomContext(): void {
    const context = this.room.audioContext;
    if (context?.state === "running") void context.suspend().catch(() => undefined);
  }

  /** The audio-blocked banner's button. */
  unblockAudio(): void {
    if (this.tornDown) return;
    void this.room
      .startAudio()
      .then(() => this.restRoomContext())
      .catch(() => undefined);
    this.setState({ audioBlocked: false });
    if (this.outputContext?.state === "suspended") void this.outputContext.resume().catch(() => undefined);
  }

  /** The leave button: disconnect, then tell the room list, which reports the departure. */
  async leave(): Promise<void> {
    if (this.leaving || this.tornDown) return;
    this.leaving = true;
    this.pushToTalk?.stop();
    this.pushToTalk = null;
    await this.room.disconnect().catch(() => undefined);
    this.callbacks.onLeave?.();
  }

  destroy(): void {
    if (this.tornDown) return;
    this.tornDown = true;
    this.pushToTalk?.stop();
    this.pushToTalk = null;
    if (this.retryTimer !== null) this.clearTimer(this.retryTimer);
    this.retryTimer = null;
    if (this.callbacks.onDisconnecting && !this.endedFromOutside) {
      const remaining = this.room.remoteParticipants.size;
      this.log("[VoiceRoom] Disconnecting, remaining=" + remaining);
      this.callbacks.onDisconnecting(this.roomName, remaining);
    }
    void this.room.disconnect().catch(() => undefined);
    this.unsubscribeRoomEvents();
    this.audio.removeAll(this.doc);
    this.releaseMicrophone();
    if (this.outputContext) void this.outputContext.close().catch(() => undefined);
    this.outputContext = null;
    this.stateListeners.clear();
  }
}
