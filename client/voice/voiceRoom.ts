// What the parts of one voice room share: the LiveKit room they use, the state they fill in, the
// callbacks they call, and the hooks by which the connection's life drives them.
import type { Track } from "livekit-client";
import type { ParticipantRecord, VoiceRoomSettings } from "../foundation/contracts";
import type { Lifetime } from "../foundation/lifetime";
import type { Store } from "../foundation/store";
import type { ReceivedChatMessage } from "./chatData";
import type { ParticipantSource } from "./participants";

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

export const INITIAL_STATE: VoiceRoomState = {
  participants: [],
  isMuted: false,
  isDeafened: false,
  connected: false,
  status: "connecting",
  error: null,
  audioBlocked: false,
};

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

export interface LocalMicrophoneTrack {
  mute(): Promise<unknown>;
  unmute(): Promise<unknown>;
  /** Puts another track onto the publication's sender (the LiveKit client's own tracks have it). */
  replaceTrack?(track: MediaStreamTrack, userProvided: boolean): Promise<unknown>;
  readonly sender?: { replaceTrack(track: MediaStreamTrack | null): Promise<void> };
}

export interface TrackHolder {
  track?: LocalMicrophoneTrack;
}

/** The part of a LiveKit room the voice room uses; the real `Room` fits it. */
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

/** Subscribes a handler to a room event for the current attempt; it is not called once the room is left. */
export type BindRoomEvent = (event: string, handler: (...args: never[]) => void) => void;

/** What every part of one room is given. */
export interface RoomPartContext {
  room: RoomLike;
  state: Store<VoiceRoomState>;
  /** Ends when the room is torn down; every asynchronous step checks it. */
  lifetime: Lifetime;
  callbacks: VoiceRoomCallbacks;
  settings: () => VoiceRoomSettings;
  log: (...args: unknown[]) => void;
  logError: (...args: unknown[]) => void;
}

/** A part of the room, as the connection's life drives it through each attempt and the tear-down. */
export interface RoomPart {
  /** Subscribes the part's room events, anew for each attempt. */
  bind?(on: BindRoomEvent): void;
  /** Before an attempt connects. */
  prepare?(): void;
  /** Once the room is connected, in the order of the parts; a throw fails the attempt. */
  join?(): Promise<void>;
  /** After a failed or lost attempt, before the next: drops what the attempt built. */
  reset?(): void;
  /** The leave button, before the room is disconnected. */
  leave?(): void;
  /** The tear-down, after the room has been disconnected. */
  close?(): void;
}
