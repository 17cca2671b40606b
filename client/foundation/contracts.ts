// What the features offer each other through `ctx.feature(slot)` (the feature map is in ./features.ts), and
// the data types they share. A feature implements its contract; the others see only the contract.
import type { ComponentType } from "preact";
import type { Store } from "./store";

/** Nickname → percent. */
export type PlayerVolumeMap = Readonly<Record<string, number>>;

/** What the voice room takes of the settings. */
export interface VoiceRoomSettings {
  micDeviceId?: string;
  speakerDeviceId?: string;
  noiseSuppression?: boolean;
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

/** The room list: the rooms, the active one and its participants; a club member's room and menu. */
export interface RoomsSource {
  roomList: {
    readonly state: { rooms: ListedRoom[]; activeRoomId: string | null; participants: ListedParticipant[] };
    readonly store: { subscribe(listener: () => void): () => void };
  };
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
