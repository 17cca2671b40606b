// What the features offer each other through `ctx.feature(slot)` (the feature map is in ./features.ts), and
// the data types they share. A feature implements its contract; the others see only the contract.
import type { ComponentType } from "preact";
import type { VoiceTokenResult } from "./api/livekit";
import type { Lifetime } from "./lifetime";
import type { ReadableStore, Store } from "./store";

/** Nickname → percent. */
export type PlayerVolumeMap = Readonly<Record<string, number>>;

/** What the voice room takes of the settings. */
export interface VoiceRoomSettings {
  micDeviceId?: string;
  speakerDeviceId?: string;
  noiseSuppression?: boolean;
  /** RNNoise on top of the engine's suppressor. */
  strongNoiseSuppression?: boolean;
  /** On unless switched off. */
  echoCancellation?: boolean;
  /** Voice activation's threshold in dB of full scale; null or absent: off. */
  activationThreshold?: number | null;
  /** How long push-to-talk keeps the microphone open after the release, in ms. */
  pttReleaseDelay?: number;
  /** Percent, 0…200. */
  inputVolume: number;
  /** Percent, 0…200. */
  outputVolume: number;
  /** Each player's own volume by nickname, on top of the output volume. */
  playerVolumes?: PlayerVolumeMap;
  /** Push-to-talk instead of an open microphone. */
  pttMode?: boolean;
  /** The push-to-talk combination; empty means the default. */
  pttKey?: string;
  /** While a game is in front, the muted badge stays up as long as the microphone is off. */
  showMutedBadge?: boolean;
}

/** The settings: devices, noise suppression, volumes and the mode for the voice room. */
export interface AudioSettingsSource {
  audioSettings: Store<VoiceRoomSettings>;
  /** The players' own volumes, set from their tiles. */
  playerVolumes?: {
    readonly state: Store<{ volumes: PlayerVolumeMap }>;
    setVolume(name: string, value: number): void;
  };
}

/** The settings dialog: the header's gear opens it. */
export interface SettingsDialogSource {
  settingsDialog: Store<{ open: boolean }>;
  openSettings(): void;
}

/** A player of a voice room as its connection reports him. */
export interface ParticipantRecord {
  identity: string;
  name: string;
  isSpeaking: boolean;
  isMuted: boolean;
  isVeriv: boolean;
}

/** A participant as the room list keeps it: the live record of the active room's voice connection. */
export type ParticipantEntry = Partial<ParticipantRecord>;

export type RoomId = string;

/** A room of the room list, as the rooms feature and the board keep it. */
export interface RoomRecord {
  id: RoomId;
  roomName: string;
  token: string | null;
  gameName: string | null;
  displayName: string;
  isOwner: boolean;
  /**
   * People in the room: the length of the voice connection's list while the room is active, else the
   * count the realtime channel last told. Kept as a number, so a count costs nothing per person.
   */
  participantCount: number;
  /** The live participants as last reported while the room was active; empty when only a count is known. */
  participants: ParticipantEntry[];
  isGameRoom?: boolean;
  gameRoomId?: string | number | null;
  isPrivateRoom?: boolean;
  roomCode?: string;
}

/**
 * One join under way: it belongs to the session it began in, and it may make its room active only while it
 * is still the player's latest choice of a room. A join without a choice lists its room and leaves the
 * active one alone.
 */
export interface Join {
  session: Lifetime;
  choice: Lifetime | null;
}

/** What a join into a room needs of the room list. */
export interface JoinRooms {
  readonly state: { rooms: RoomRecord[]; activeRoomId: RoomId | null };
  beginJoin(choose?: boolean): Join;
  settleJoin(join: Join, entry: RoomRecord): boolean;
  chooseRoom(id: RoomId): void;
  removeRoom(id: RoomId, dropChat: false): void;
  setRoomToken(id: RoomId, token: string): void;
  setActiveRoomId(id: RoomId): void;
  getVoiceToken(roomName: string): Promise<VoiceTokenResult>;
}

/** The room list as the board works on it: it reads the rooms, lists the restored own game room, joins game rooms. */
export interface BoardRoomList extends JoinRooms {
  readonly store: ReadableStore<{ rooms: RoomRecord[] }>;
  /** A fresh entry id with this prefix. */
  newRoomId(prefix: string): RoomId;
  /** Lists a room without making it active. */
  addRoom(entry: RoomRecord, activate: false): void;
}

/** A room of the room list as other features follow it; `token` is set while it is connected. */
export interface ListedRoom {
  id: string;
  roomName: string;
  token: string | null;
}

/** A participant of the active room as last reported. */
export interface ListedParticipant {
  identity?: string;
  isVeriv?: boolean;
}

/** The room list: the rooms, the active one and its participants; a club member's room and menu; the board's rooms. */
export interface RoomsSource {
  roomList: {
    readonly state: { rooms: ListedRoom[]; activeRoomId: string | null; participants: ListedParticipant[] };
    readonly store: { subscribe(listener: () => void): () => void };
  };
  /** The same list as the board works on it. */
  boardRooms: BoardRoomList;
  /** Joins the club member's own room. */
  joinMemberRoom(memberId: string | number, memberName: string): void;
  /** Opens the room menu of a club member's entry at a point of the window. */
  openMemberMenu(x: number, y: number, memberId: string | number, memberName: string): void;
}

export function activeRoom<R extends ListedRoom>(state: { rooms: R[]; activeRoomId: string | null }): R | null {
  return state.rooms.find((room) => room.id === state.activeRoomId) ?? null;
}

/** A post of the player's own, which closes with its game room. */
export interface OwnPostCandidate {
  id: string | number;
  guest_id: string | number;
  room_name?: string;
}

/** The board, for closing an owned game room (its own post comes off the board). */
export interface BoardPosts {
  posts(): OwnPostCandidate[];
  removePost(postId: string | number): void;
}

/** Screen sharing in the room panel: the viewer above the voice room, the bar's share button. */
export interface ScreenSharePanelParts {
  panelViews: { Viewer: ComponentType; Controls: ComponentType };
}
