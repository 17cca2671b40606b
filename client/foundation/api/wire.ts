/** Records of the club server as the client reads them; servers may send more members. */
export type Id = number | string;

export type PresenceStatus = "online" | "idle" | "dnd" | "invisible";

export interface Guest {
  id: Id;
  nickname: string;
  status?: PresenceStatus;
}

export interface Vede {
  id: Id;
  name: string;
}

export interface LfgPost {
  id: Id;
  game: string;
  map: string;
  team_size: number;
  current_players?: number;
  nickname: string;
  guest_id: Id;
  vede_id?: Id;
  vede_name?: string;
  visibility: "my_vede" | "all_clubs" | "everyone";
  has_password: boolean;
  room_name: string;
}

export interface VedeMember {
  id: Id;
  nickname: string;
  status?: PresenceStatus;
  pcNumber?: string;
  [member: string]: unknown;
}

export interface GameRoom {
  id: Id;
  livekit_room: string;
  game?: string;
}

export interface RoomStatus {
  participant_count: number;
  time_remaining_ms: number | null;
  status?: string;
  exists?: boolean;
}
