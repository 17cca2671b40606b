// The rooms the player belongs to: joining (always through a LiveKit token),
// switching, leaving, being dropped, and the occupancy reports.
import {
  drawRoomCode,
  isClosableRoom,
  isValidRoomCode,
  memberRoomRecord,
  ownRoomRecord,
  personalRoomName,
  privateRoomName,
  privateRoomRecord,
} from "./roomRecord";
import { failureOf, type Reply } from "../foundation/api/http";
import type { RoomOccupancy, RoomUserLeft } from "../foundation/api/realtimeEvents";
import type { Guest } from "../foundation/api/wire";
import type { VoiceTokenResult } from "../foundation/api/livekit";
import { Succession, type Lifetime } from "../foundation/lifetime";
import { createStore, type Store } from "../foundation/store";
import type { ShowToast } from "../foundation/toast";
import {
  activeRoom,
  type BoardRoomList,
  type Join,
  type ParticipantEntry,
  type ParticipantRecord,
  type RoomId,
  type RoomRecord,
} from "../foundation/contracts";
import { carriedRefusal, enterRoom, errorNotice, joinRoom, type JoinDoor, type JoinPlan } from "./roomJoin";
import { TEXTS } from "./texts";

export interface RoomListState {
  rooms: RoomRecord[];
  activeRoomId: RoomId | null;
  participants: ParticipantEntry[];
  myRoomParticipantCount: number;
}

export interface RoomListDeps {
  token(): string | null;
  /** The lifetime of the session now running; a join that outlives its session does nothing. */
  session(): Lifetime;
  /** The signed-in guest: rooms are named after their id. */
  guest(): Pick<Guest, "id"> | null;
  /** POST "/livekit/token" with {room}: three attempts, refusals told apart. */
  requestVoiceToken(room: string): Promise<VoiceTokenResult>;
  /** POST "/livekit/clear-bans" with {room}. */
  clearBans(room: string): Promise<Reply>;
  emitVoiceRoomJoined(roomName: string, participantCount: number): void;
  emitVoiceRoomLeft(roomName: string, participantCount: number): void;
  showToast: ShowToast;
  setView(view: "login"): void;
  /** A room entry and its chat history went away. */
  onRoomDropped?(roomId: RoomId): void;
  now?: () => number;
  randomBytes?: (count: number) => Uint8Array;
  logError?: (...args: unknown[]) => void;
}

export const EMPTY_ROOM_LIST: RoomListState = {
  rooms: [],
  activeRoomId: null,
  participants: [],
  myRoomParticipantCount: 0,
};

export { activeRoom };

export class RoomList implements BoardRoomList {
  readonly store: Store<RoomListState> = createStore(EMPTY_ROOM_LIST);
  private readonly now: () => number;
  private readonly randomBytes: (count: number) => Uint8Array;
  private readonly logError: (...args: unknown[]) => void;
  /** The player's choices of a room: each join or click ends the one before. */
  private readonly choices = new Succession();
  /** The room whose departure `leaveVoiceRoom` has just reported: its connection's tear-down does not again. */
  private reportedLeft: string | null = null;
  private readonly door: JoinDoor;

  constructor(private readonly deps: RoomListDeps) {
    this.now = deps.now ?? Date.now;
    this.randomBytes = deps.randomBytes ?? ((count) => crypto.getRandomValues(new Uint8Array(count)));
    this.logError = deps.logError ?? console.error;
    this.door = { token: deps.token, setView: deps.setView, showToast: deps.showToast, logError: this.logError };
  }

  get state(): RoomListState {
    return this.store.get();
  }

  ownRoomName(): string | null {
    const guest = this.deps.guest();
    return guest ? personalRoomName(guest.id) : null;
  }

  isOwnRoom(room: Pick<RoomRecord, "roomName">): boolean {
    return room.roomName === this.ownRoomName();
  }

  getVoiceToken(roomName: string): Promise<VoiceTokenResult> {
    return this.deps.requestVoiceToken(roomName);
  }

  /** A fresh entry id "{prefix}{ms}", bumped past ids already listed. */
  newRoomId(prefix: string): RoomId {
    let ms = this.now();
    while (this.state.rooms.some((room) => room.id === prefix + ms)) ms += 1;
    return prefix + ms;
  }

  /**
   * Appends an entry (the limit is the caller's business). An entry whose room
   * name got listed meanwhile is not added twice; the listed one is answered.
   */
  addRoom(entry: RoomRecord, activate: boolean): RoomRecord {
    const listed = this.state.rooms.find((room) => room.roomName === entry.roomName);
    const room = listed ?? entry;
    this.store.set((state) => ({
      ...state,
      rooms: listed ? state.rooms : [...state.rooms, entry],
    }));
    if (activate) this.setActiveRoomId(room.id);
    return room;
  }

  /**
   * The player chose a room (a join, a click): an earlier join still waiting for its token may not take over.
   * `choose` false: a join that only lists its room, leaving the player's choice alone.
   */
  beginJoin(choose = true): Join {
    const session = this.deps.session();
    return { session, choice: choose ? this.choices.next(session) : null };
  }

  /** A join's token came: its room is listed, and made active unless the player chose another room meanwhile. */
  settleJoin(join: Join, entry: RoomRecord): boolean {
    const activate = join.choice !== null && !join.choice.ended;
    this.addRoom(entry, activate);
    return activate;
  }

  /** An explicit choice of a listed room, made at once. */
  chooseRoom(id: RoomId): void {
    this.beginJoin();
    this.setActiveRoomId(id);
  }

  setActiveRoomId(id: RoomId | null): void {
    this.store.set((state) => {
      const room = state.rooms.find((candidate) => candidate.id === id);
      return { ...state, activeRoomId: room ? room.id : null, participants: room ? room.participants : [] };
    });
  }

  setRoomToken(id: RoomId, token: string | null): void {
    this.store.set((state) => ({
      ...state,
      rooms: state.rooms.map((room) => (room.id === id ? { ...room, token } : room)),
    }));
  }

  /**
   * Removes an entry; when it was active, no room is active afterwards: a room is entered only when the
   * player chooses it, never because another went away.
   */
  removeRoom(id: RoomId, dropChat: boolean): void {
    if (!this.state.rooms.some((room) => room.id === id)) return;
    this.store.set((state) => {
      const rooms = state.rooms.filter((room) => room.id !== id);
      if (state.activeRoomId !== id) return { ...state, rooms };
      return { ...state, rooms, activeRoomId: null, participants: [] };
    });
    if (dropChat) this.deps.onRoomDropped?.(id);
  }

  joinMyRoom(): Promise<void> {
    const roomName = this.deps.guest() ? this.ownRoomName() : null;
    return this.join(
      roomName === null
        ? null
        : {
            roomName,
            listed: { text: TEXTS.alreadyInOwnRoom, replaceIdle: true },
            connecting: TEXTS.connecting,
            failure: () => errorNotice(TEXTS.connectionError),
            landing: { record: (token) => ownRoomRecord(this.newRoomId("room-"), roomName, token) },
            success: TEXTS.joinedOwnRoom,
          },
    );
  }

  createCustomRoom(): Promise<void> {
    const code = drawRoomCode(this.randomBytes);
    return this.join({
      roomName: privateRoomName(code),
      choose: false,
      connecting: TEXTS.creatingRoom,
      failure: () => errorNotice(TEXTS.roomNotCreated),
      landing: { record: (token) => privateRoomRecord(this.newRoomId("room-"), code, token, true) },
      success: TEXTS.roomCreated(code.toUpperCase()),
    });
  }

  joinByCode(typed: string): Promise<void> {
    const code = typed.toLowerCase().trim();
    return this.join({
      roomName: privateRoomName(code),
      // Codes are drawn from a–z and 0–9 only; any other character cannot name a private room.
      refusal: isValidRoomCode(code) ? undefined : TEXTS.codeLength,
      listed: { text: TEXTS.alreadyInThisRoom },
      connecting: TEXTS.connecting,
      failure: () => errorNotice(TEXTS.cannotConnect),
      landing: { record: (token) => privateRoomRecord(this.newRoomId("room-"), code, token, false) },
      success: TEXTS.joinedRoom(code.toUpperCase()),
    });
  }

  joinVedeMemberRoom(memberId: string | number, memberName: string): Promise<void> {
    const roomName = personalRoomName(memberId);
    return this.join({
      roomName,
      listed: { text: TEXTS.alreadyInMemberRoom(memberName) },
      connecting: TEXTS.connectingTo(memberName),
      failure: (result) => errorNotice(carriedRefusal(result) || TEXTS.cannotConnect),
      landing: { record: (token) => memberRoomRecord(this.newRoomId("vede-room-"), roomName, token, memberName) },
      success: TEXTS.joinedRoom(memberName),
    });
  }

  /** Walks a join plan with this list's door: its sign-in, toasts and log. */
  join(plan: JoinPlan | null, door: JoinDoor = this.door): Promise<void> {
    return joinRoom(this, door, plan);
  }

  /**
   * A click on a listed entry: fetch a token first when it has none, then make it active.
   * The own-room item stays quiet about a refused token.
   */
  async openRoom(id: RoomId): Promise<void> {
    const room = this.state.rooms.find((candidate) => candidate.id === id);
    if (!room) return;
    const join = this.beginJoin();
    if (room.token) {
      this.setActiveRoomId(id);
      return;
    }
    const quiet = this.isOwnRoom(room);
    await enterRoom(this, this.door, join, room.roomName, {
      failure: () => (quiet ? null : errorNotice(TEXTS.cannotConnectToRoom)),
      broken: { text: quiet ? null : TEXTS.connectionFailed },
      landing: { listed: id },
    });
  }

  leaveVoiceRoom(id: RoomId | null = this.state.activeRoomId): void {
    const room = this.state.rooms.find((candidate) => candidate.id === id);
    if (!room) return;
    const own = this.isOwnRoom(room);
    const present = room.participantCount || 1;
    const remaining = Math.max(present - 1, 0);
    this.deps.emitVoiceRoomLeft(room.roomName, remaining);
    if (own) {
      this.store.set((state) => ({ ...state, myRoomParticipantCount: 0 }));
      void this.deps.clearBans(room.roomName).then((reply) => {
        const failure = failureOf(reply);
        if (failure) this.logError("[Vede] Clear bans error:", failure);
      });
    }
    const wasActive = this.state.activeRoomId === room.id;
    // The connection goes down within the store updates below.
    this.reportedLeft = room.roomName;
    try {
      if (isClosableRoom(room)) {
        // Kept without its token, counting the others the player left there, as the server was told.
        this.store.set((state) => ({
          ...state,
          rooms: state.rooms.map((entry) =>
            entry.id === room.id ? { ...entry, token: null, participants: [], participantCount: remaining } : entry,
          ),
        }));
        if (wasActive) this.setActiveRoomId(null);
      } else {
        this.removeRoom(room.id, true);
      }
    } finally {
      this.reportedLeft = null;
    }
    this.deps.showToast(isClosableRoom(room) ? TEXTS.parked : TEXTS.leftRoom, "info");
  }

  /** The active room's connection was ended by the other side. */
  handleKicked(): void {
    const id = this.state.activeRoomId;
    if (id === null) return;
    this.removeRoom(id, false);
    this.deps.showToast(TEXTS.removedFromRoom, "error");
  }

  updateRoomParticipants(id: RoomId, participants: ParticipantEntry[]): void {
    this.store.set((state) => ({
      ...state,
      rooms: state.rooms.map((room) =>
        room.id === id ? { ...room, participants, participantCount: participants.length } : room,
      ),
      participants: state.activeRoomId === id ? participants : state.participants,
    }));
  }

  // Reports of the active room's voice connection. A connection going down after its room stopped being the
  // active one (left, parked, switched) still reports; it is no longer there, so it must not say it is.

  private reportingRoom(id: RoomId): RoomRecord | undefined {
    return this.state.activeRoomId === id ? this.state.rooms.find((candidate) => candidate.id === id) : undefined;
  }

  voiceParticipantsChanged(id: RoomId, participants: ParticipantRecord[]): void {
    const room = this.reportingRoom(id);
    if (!room) return;
    this.updateRoomParticipants(id, participants);
    this.deps.emitVoiceRoomJoined(room.roomName, participants.length);
  }

  voiceParticipantCountChanged(id: RoomId, count: number): void {
    const room = this.reportingRoom(id);
    if (room) this.deps.emitVoiceRoomJoined(room.roomName, count);
  }

  voiceDisconnecting(roomName: string, remaining: number): void {
    if (roomName !== this.reportedLeft) this.deps.emitVoiceRoomLeft(roomName, remaining);
    if (roomName === this.ownRoomName()) {
      this.store.set((state) => ({ ...state, myRoomParticipantCount: remaining }));
    }
  }

  // Realtime channel events.

  /** A count told by the realtime channel, read into 0…MAX_COUNT at its door. */
  handleRoomParticipantsUpdate(update: RoomOccupancy): void {
    const own = update.roomName === this.ownRoomName();
    if (!own && !this.lists(update.roomName)) return;
    this.store.set((state) => ({
      ...state,
      rooms: state.rooms.map((room) =>
        room.roomName === update.roomName
          ? { ...room, participants: [], participantCount: update.participantCount }
          : room,
      ),
      myRoomParticipantCount: own ? update.participantCount : state.myRoomParticipantCount,
    }));
  }

  handleRoomUserDisconnected(event: RoomUserLeft): void {
    const own = event.roomName === this.ownRoomName();
    if (!own && !this.lists(event.roomName)) return;
    this.store.set((state) => ({
      ...state,
      rooms: state.rooms.map((room) =>
        room.roomName === event.roomName
          ? {
              ...room,
              participants: room.participants.slice(0, -1),
              participantCount: Math.max(0, room.participantCount - 1),
            }
          : room,
      ),
      myRoomParticipantCount: own ? Math.max(0, state.myRoomParticipantCount - 1) : state.myRoomParticipantCount,
    }));
  }

  /** Most of a club's occupancy events name rooms the player is not in: they change nothing here. */
  private lists(roomName: string): boolean {
    return this.state.rooms.some((room) => room.roomName === roomName);
  }

  /** Sign-out: everything goes. */
  clear(): void {
    const ids = this.state.rooms.map((room) => room.id);
    this.store.set(() => EMPTY_ROOM_LIST);
    for (const id of ids) this.deps.onRoomDropped?.(id);
  }
}
