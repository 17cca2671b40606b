import type { Visibility } from "./validate.ts";

export interface GameRoom {
  id: number;
  name: string;
  ownerId: number;
  game: string;
  clubId: number;
  visibility: Visibility;
  passwordHash: string | null;
  postId: number;
  closed: boolean;
  /** When the room closes unless 2 people are in it; null while it is not counting down. */
  deadline: number | null;
  /** Identities let in through the post's join (password rooms need it). */
  admitted: Set<string>;
  timer?: NodeJS.Timeout;
}

export interface PrivateRoom {
  name: string;
  ownerId: number;
  closed: boolean;
  /** Since when nobody is in it; null while someone is. */
  emptySince: number | null;
  timer?: NodeJS.Timeout;
}

export interface RoomStatus {
  participant_count: number;
  time_remaining_ms: number | null;
  status: "open" | "closed";
}

export interface RoomsSettings {
  now: () => number;
  gameRoomCountdownMs: number;
  privateRoomLifetimeMs: number;
  onCountChange: (roomName: string, count: number) => void;
  onGameRoomClosed: (room: GameRoom) => void;
}

const PERSONAL = /^vede-room-(\d{1,10})$/;
const PRIVATE = /^vede-custom-[a-z0-9]{6}$/;

/** The guest id whose personal room this is, if it is one. */
export function personalRoomOwner(name: string): number | undefined {
  const match = PERSONAL.exec(name);
  return match ? Number(match[1]) : undefined;
}

export function isPrivateRoomName(name: string): boolean {
  return PRIVATE.test(name);
}

/**
 * Voice rooms as the club server sees them: who is in which room (from the
 * clients' reports), bans, issued tokens, and the lifetimes of game rooms and
 * private rooms.
 */
export class Rooms {
  private readonly present = new Map<string, Set<string>>();
  private readonly reported = new Map<string, number>();
  private readonly bans = new Map<string, Set<string>>();
  private readonly granted = new Map<string, Set<string>>();
  private readonly privateRooms = new Map<string, PrivateRoom>();
  private readonly gameRooms = new Map<number, GameRoom>();
  private readonly gameRoomsByName = new Map<string, GameRoom>();
  private nextGameRoomId = 1;

  constructor(private readonly settings: RoomsSettings) {}

  /** People in the room: the latest report, never fewer than those who said they are in it. */
  count(name: string): number {
    return Math.max(this.reported.get(name) ?? 0, this.present.get(name)?.size ?? 0);
  }

  isPresent(name: string, identity: string): boolean {
    return this.present.get(name)?.has(identity) ?? false;
  }

  /** The reporter is in the room from now on; how many are in it follows (`join`). */
  arrive(name: string, identity: string): void {
    this.update(name, () => setOf(this.present, name).add(identity));
  }

  /** The reporter is out of the room from now on; how many stay follows (`leave`). */
  depart(name: string, identity: string): void {
    this.update(name, () => this.present.get(name)?.delete(identity));
  }

  /** "voice-room-joined": the reporter is in the room, which holds `reportedCount` people. */
  join(name: string, identity: string, reportedCount: number): void {
    this.update(name, () => {
      setOf(this.present, name).add(identity);
      this.reported.set(name, reportedCount);
    });
  }

  /** "voice-room-left": the reporter left, `remaining` people stay. */
  leave(name: string, identity: string, remaining: number): void {
    this.update(name, () => {
      this.present.get(name)?.delete(identity);
      this.reported.set(name, remaining);
    });
  }

  /** Someone vanished without a report (disconnect, kick): one fewer. */
  drop(name: string, identity: string): void {
    this.update(name, () => {
      if (!this.present.get(name)?.delete(identity)) return;
      this.reported.set(name, Math.max(0, (this.reported.get(name) ?? 0) - 1));
    });
  }

  private update(name: string, change: () => void): void {
    const before = this.count(name);
    change();
    const after = this.count(name);
    if (after === 0) {
      this.present.delete(name);
      this.reported.delete(name);
    }
    this.rearm(name);
    if (after !== before) this.settings.onCountChange(name, after);
  }

  ban(name: string, identity: string): void {
    setOf(this.bans, name).add(identity);
  }

  unban(name: string, identity: string): void {
    this.bans.get(name)?.delete(identity);
  }

  isBanned(name: string, identity: string): boolean {
    return this.bans.get(name)?.has(identity) ?? false;
  }

  clearBans(name: string): void {
    this.bans.delete(name);
  }

  /** Remembers that this identity was given a token for the room. */
  grant(name: string, identity: string): void {
    setOf(this.granted, name).add(identity);
  }

  revoke(name: string, identity: string): void {
    this.granted.get(name)?.delete(identity);
  }

  hasGrant(name: string, identity: string): boolean {
    return this.granted.get(name)?.has(identity) ?? false;
  }

  /** The guest id of the room's owner, for every kind of room the server knows. */
  ownerOf(name: string): number | undefined {
    return personalRoomOwner(name) ?? this.privateRooms.get(name)?.ownerId ?? this.gameRoomsByName.get(name)?.ownerId;
  }

  privateRoom(name: string): PrivateRoom | undefined {
    return this.privateRooms.get(name);
  }

  /** A private room comes into being with its first token; its asker owns it. */
  openPrivateRoom(name: string, ownerId: number): PrivateRoom {
    const room: PrivateRoom = { name, ownerId, closed: false, emptySince: this.settings.now() };
    this.privateRooms.set(name, room);
    this.rearm(name);
    return room;
  }

  createGameRoom(
    fields: Pick<GameRoom, "ownerId" | "game" | "clubId" | "visibility" | "passwordHash" | "postId">,
  ): GameRoom {
    const id = this.nextGameRoomId++;
    const room: GameRoom = { ...fields, id, name: `game-${id}`, closed: false, deadline: null, admitted: new Set() };
    this.gameRooms.set(id, room);
    this.gameRoomsByName.set(room.name, room);
    this.rearm(room.name);
    return room;
  }

  gameRoom(id: number): GameRoom | undefined {
    return this.gameRooms.get(id);
  }

  gameRoomByName(name: string): GameRoom | undefined {
    return this.gameRoomsByName.get(name);
  }

  /** The newest open game room of a guest. */
  gameRoomOf(ownerId: number): GameRoom | undefined {
    return [...this.gameRooms.values()].reverse().find((r) => r.ownerId === ownerId && !r.closed);
  }

  closeGameRoom(room: GameRoom): void {
    if (room.closed) return;
    room.closed = true;
    room.deadline = null;
    clearTimeout(room.timer);
    this.settings.onGameRoomClosed(room);
  }

  gameRoomStatus(room: GameRoom): RoomStatus {
    const remaining = room.closed
      ? 0
      : room.deadline === null
        ? null
        : Math.max(0, room.deadline - this.settings.now());
    return {
      participant_count: this.count(room.name),
      time_remaining_ms: remaining,
      status: room.closed ? "closed" : "open",
    };
  }

  privateRoomStatus(name: string): RoomStatus & { exists: boolean } {
    const room = this.privateRooms.get(name);
    const count = this.count(name);
    if (!room || room.closed)
      return { exists: false, participant_count: count, time_remaining_ms: null, status: "closed" };
    const remaining =
      room.emptySince === null
        ? null
        : Math.max(0, room.emptySince + this.settings.privateRoomLifetimeMs - this.settings.now());
    return { exists: true, participant_count: count, time_remaining_ms: remaining, status: "open" };
  }

  /** Starts or stops the closing countdown of a game or private room after its count changed. */
  private rearm(name: string): void {
    const count = this.count(name);
    const now = this.settings.now();
    const game = this.gameRoomsByName.get(name);
    if (game && !game.closed) {
      if (count >= 2) {
        game.deadline = null;
        clearTimeout(game.timer);
      } else if (game.deadline === null) {
        game.deadline = now + this.settings.gameRoomCountdownMs;
        game.timer = later(this.settings.gameRoomCountdownMs, () => this.closeGameRoom(game));
      }
    }
    const own = this.privateRooms.get(name);
    if (own && !own.closed) {
      if (count > 0) {
        own.emptySince = null;
        clearTimeout(own.timer);
      } else {
        own.emptySince ??= now;
        clearTimeout(own.timer);
        const left = own.emptySince + this.settings.privateRoomLifetimeMs - now;
        own.timer = later(left, () => {
          own.closed = true;
          this.clearBans(name);
        });
      }
    }
  }

  /** Stops every countdown (server shutdown). */
  dispose(): void {
    for (const room of this.gameRooms.values()) clearTimeout(room.timer);
    for (const room of this.privateRooms.values()) clearTimeout(room.timer);
  }
}

function setOf<K, V>(map: Map<K, Set<V>>, key: K): Set<V> {
  let set = map.get(key);
  if (!set) map.set(key, (set = new Set()));
  return set;
}

/** A timer that does not keep the process alive on its own. */
function later(ms: number, run: () => void): NodeJS.Timeout {
  const timer = setTimeout(run, Math.max(0, ms));
  timer.unref();
  return timer;
}
