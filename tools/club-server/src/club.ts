import { GuessLimit } from "./guessLimit.ts";
import { Guests, type Guest } from "./guests.ts";
import { refuse, reply, type Reply } from "./http.ts";
import type { Media } from "./media.ts";
import { canSee, inScope, Posts, postWire, type Post } from "./posts.ts";
import { isPrivateRoomName, personalRoomOwner, Rooms, type GameRoom } from "./rooms.ts";
import { hashPassword, verifyPassword } from "./secrets.ts";
import { texts } from "./texts.ts";
import * as check from "./validate.ts";
import type { Body, Scope, Status } from "./validate.ts";

/** Where realtime events go; the Socket.IO layer implements it. */
export interface Notify {
  toEveryone(event: string, payload: unknown): void;
  toClub(clubId: number, event: string, payload: unknown, exceptGuestId?: number): void;
  toGuest(guestId: number, event: string, payload: unknown): void;
  /** To everyone but the sockets that are in this voice room (they know its state from the media server). */
  outsideRoom(roomName: string, event: string, payload: unknown): void;
  /** The guest's connections stop counting as being in the voice room. */
  evict(guestId: number, roomName: string): void;
}

export interface ClubSettings {
  clubName: string;
  seats: Record<string, string>;
  /** Machine identifier -> nickname: guests bound to their PCs from the start. */
  machines?: Record<string, string>;
  gameRoomCountdownMs: number;
  privateRoomLifetimeMs: number;
  media: Media;
  now?: () => number;
}

/** This server is one club. */
const CLUB_ID = 1;

const identityOf = (guest: Guest): string => String(guest.id);

/** The club's rules: sign-in, presence, voice-room access and moderation, game rooms and posts. */
export class Club {
  readonly guests: Guests;
  readonly rooms: Rooms;
  readonly posts = new Posts();
  private notify: Notify = { toEveryone() {}, toClub() {}, toGuest() {}, outsideRoom() {}, evict() {} };
  private readonly now: () => number;
  private readonly guesses: GuessLimit;

  constructor(private readonly settings: ClubSettings) {
    this.now = settings.now ?? Date.now;
    this.guesses = new GuessLimit(this.now);
    this.guests = new Guests(this.now);
    for (const [machineId, nickname] of Object.entries(settings.machines ?? {}))
      this.guests.register(nickname, machineId);
    this.rooms = new Rooms({
      now: this.now,
      gameRoomCountdownMs: settings.gameRoomCountdownMs,
      privateRoomLifetimeMs: settings.privateRoomLifetimeMs,
      onCountChange: (roomName, count) => this.roomCountChanged(roomName, count),
      onGameRoomClosed: (room) => this.closePost(this.posts.get(room.postId)),
    });
  }

  connect(notify: Notify): void {
    this.notify = notify;
  }

  get name(): string {
    return this.settings.clubName;
  }

  vede() {
    return { id: CLUB_ID, name: this.settings.clubName };
  }

  guestWire(guest: Guest) {
    return { id: guest.id, nickname: guest.nickname, status: guest.status };
  }

  private signedIn(guest: Guest, token: string): Reply {
    return reply(200, { success: true, token, guest: this.guestWire(guest), vede: this.vede() });
  }

  // ---- sign-in ----

  login(body: Body): Reply {
    const nickname = check.nickname(body.nickname);
    if (!nickname.ok) return reply(400, { success: false, error: nickname.error });
    const machine = check.hardwareId(body.hardware_id, true);
    if (!machine.ok) return reply(400, { success: false, error: machine.error });
    const result = this.guests.signIn(nickname.value, machine.value);
    if (result === "taken") return reply(409, { success: false, error: texts.nicknameTaken });
    return this.signedIn(result.guest, result.token);
  }

  loginByMachine(body: Body): Reply {
    const machine = check.hardwareId(body.hardware_id, false);
    if (!machine.ok) return reply(400, { success: false, error: machine.error });
    const result = this.guests.signInByMachine(machine.value as string);
    if (!result) return reply(404, { success: false, error: texts.hardwareUnknown });
    return this.signedIn(result.guest, result.token);
  }

  saveMachine(guest: Guest, body: Body): Reply {
    const machine = check.hardwareId(body.hardware_id, false);
    if (!machine.ok) return refuse(400, machine.error);
    this.guests.bindMachine(guest, machine.value as string);
    return reply(200, { success: true });
  }

  // ---- presence ----

  private isListed(guest: Guest): boolean {
    return this.guests.isOnline(guest) && guest.status !== "invisible";
  }

  /** Guests others can see online; invisible ones are left out everywhere. */
  onlineCount(): number {
    return this.guests.all().filter((g) => this.isListed(g)).length;
  }

  members(viewer: Guest) {
    return this.guests
      .all()
      .filter((g) => g.id !== viewer.id && this.isListed(g))
      .map((g) => {
        const pcNumber = g.machineId === null ? undefined : this.settings.seats[g.machineId];
        return { ...this.guestWire(g), ...(pcNumber === undefined ? {} : { pcNumber }) };
      });
  }

  snapshot(viewer: Guest) {
    return { members: this.members(viewer).map(({ id, nickname, status }) => ({ id, nickname, status })) };
  }

  private announce(guest: Guest): void {
    const isOnline = this.isListed(guest);
    this.notify.toClub(
      CLUB_ID,
      "vede-member-status",
      { guestId: guest.id, nickname: guest.nickname, status: isOnline ? guest.status : "offline", isOnline },
      guest.id,
    );
  }

  private sendCounts(): void {
    const count = this.onlineCount();
    this.notify.toEveryone("online-count-update", { count });
    this.notify.toClub(CLUB_ID, "vede-online-count-update", { count });
  }

  heartbeat(guest: Guest): void {
    guest.lastSeen = this.now();
  }

  connected(guest: Guest): void {
    guest.connections++;
    if (guest.connections === 1 && guest.status !== "invisible") {
      this.announce(guest);
      this.sendCounts();
    }
  }

  disconnected(guest: Guest): void {
    guest.connections = Math.max(0, guest.connections - 1);
    if (guest.connections === 0 && guest.status !== "invisible") {
      this.announce(guest);
      this.sendCounts();
    }
  }

  setStatus(guest: Guest, body: Body): Reply {
    const status = check.status(body.status);
    if (!status.ok) return refuse(400, status.error);
    const before: Status = guest.status;
    guest.status = status.value;
    if (this.guests.isOnline(guest) && !(before === "invisible" && status.value === "invisible")) {
      this.announce(guest);
      if ((before === "invisible") !== (status.value === "invisible")) this.sendCounts();
    }
    return reply(200, { success: true, status: guest.status });
  }

  // ---- voice rooms ----

  /** Grants a LiveKit token for a room, or says why not (403 dnd/banned, 404 gone). */
  async voiceToken(guest: Guest, body: Body): Promise<Reply> {
    const room = check.roomName(body.room);
    if (!room.ok) return refuse(400, room.error);
    const name = room.value;
    const identity = identityOf(guest);
    const refusal = this.refuseRoom(guest, name);
    if (refusal) return refusal;
    this.rooms.grant(name, identity);
    const token = await this.settings.media.accessToken(name, identity, guest.nickname);
    return reply(200, { token, room: name, url: this.settings.media.url });
  }

  private refuseRoom(guest: Guest, name: string): Reply | undefined {
    const identity = identityOf(guest);
    const personalOwner = personalRoomOwner(name);
    if (personalOwner !== undefined) {
      const owner = this.guests.get(personalOwner);
      if (!owner) return refuse(404, texts.roomNotFound);
      if (owner.id === guest.id) return undefined;
      if (this.rooms.isBanned(name, identity)) return refuse(403, texts.banned);
      if (owner.status === "dnd") return refuse(403, texts.dnd);
      return undefined;
    }
    if (isPrivateRoomName(name)) {
      const room = this.rooms.privateRoom(name) ?? this.rooms.openPrivateRoom(name, guest.id);
      if (room.closed) return refuse(404, texts.roomGone);
      if (room.ownerId !== guest.id && this.rooms.isBanned(name, identity)) return refuse(403, texts.banned);
      return undefined;
    }
    const game = this.rooms.gameRoomByName(name);
    if (!game || game.closed) return refuse(404, texts.roomGone);
    if (game.ownerId === guest.id) return undefined;
    if (this.rooms.isBanned(name, identity)) return refuse(403, texts.banned);
    if (!canSee(game, CLUB_ID)) return refuse(403, texts.clubOnly);
    if (game.passwordHash !== null && !game.admitted.has(identity)) return refuse(403, texts.passwordNeeded);
    return undefined;
  }

  private moderated(guest: Guest, body: Body): { room: string; identity: string } | Reply {
    const room = check.roomName(body.room);
    if (!room.ok) return refuse(400, room.error);
    const identity = check.identity(body.identity);
    if (!identity.ok) return refuse(400, identity.error);
    if (this.rooms.ownerOf(room.value) !== guest.id) return refuse(403, texts.ownerOnly);
    if (identity.value === identityOf(guest)) return refuse(400, texts.notYourself);
    return { room: room.value, identity: identity.value };
  }

  /** Removes a participant and bans him from the room until its owner clears the bans. */
  async kick(guest: Guest, body: Body): Promise<Reply> {
    const target = this.moderated(guest, body);
    if ("status" in target) return target;
    const wasBanned = this.rooms.isBanned(target.room, target.identity);
    this.rooms.ban(target.room, target.identity);
    const outcome = await this.settings.media.removeParticipant(target.room, target.identity);
    if (outcome === "unavailable") {
      if (!wasBanned) this.rooms.unban(target.room, target.identity);
      return refuse(502, texts.mediaUnavailable);
    }
    this.rooms.revoke(target.room, target.identity);
    const kicked = this.guests.byIdentity(target.identity);
    if (kicked) this.notify.evict(kicked.id, target.room);
    await this.droppedFromVoiceRoom(target.room, target.identity);
    return reply(200, { success: true });
  }

  async mute(guest: Guest, body: Body): Promise<Reply> {
    const target = this.moderated(guest, body);
    if ("status" in target) return target;
    const outcome = await this.settings.media.muteParticipant(target.room, target.identity);
    if (outcome === "unavailable") return refuse(502, texts.mediaUnavailable);
    if (outcome === "not_found") return refuse(404, texts.participantNotFound);
    const muted = this.guests.byIdentity(target.identity);
    if (muted) this.notify.toGuest(muted.id, "room:muted", { by: guest.nickname });
    return reply(200, { success: true });
  }

  clearBans(guest: Guest, body: Body): Reply {
    const room = check.roomName(body.room);
    if (!room.ok) return refuse(400, room.error);
    if (this.rooms.ownerOf(room.value) !== guest.id) return refuse(403, texts.ownerOnly);
    this.rooms.clearBans(room.value);
    return reply(200, { success: true });
  }

  /** Per room, the occupancy work under way: reports of one room are counted in the order they came. */
  private readonly counting = new Map<string, Promise<void>>();

  private inTurn(room: string, work: () => Promise<void> | void): Promise<void> {
    const next = (this.counting.get(room) ?? Promise.resolve()).then(work);
    const settled = next.catch((error: unknown) => console.error(`[rooms] occupancy of ${room}: ${String(error)}`));
    this.counting.set(room, settled);
    void settled.then(() => {
      if (this.counting.get(room) === settled) this.counting.delete(room);
    });
    return settled;
  }

  /**
   * How many are in a room, the reporter in it or not: the media server's listing where it answers, for a
   * client may report any number; its report only where the media server cannot say.
   */
  private async occupancy(room: string, identity: string, inRoom: boolean, reported: number): Promise<number> {
    const listed = await this.settings.media.participantsOf(room);
    if (listed === "unavailable") return reported;
    const present = new Set(listed);
    if (inRoom) present.add(identity);
    else present.delete(identity);
    return present.size;
  }

  /** "voice-room-joined": the guest is in the room at once (a screen share may follow his report); the count follows. */
  joinedVoiceRoom(room: string, identity: string, reported: number): Promise<void> {
    this.rooms.arrive(room, identity);
    return this.inTurn(room, async () =>
      this.rooms.join(room, identity, await this.occupancy(room, identity, true, reported)),
    );
  }

  /** "voice-room-left": the guest is out of the room at once; the count follows. */
  leftVoiceRoom(room: string, identity: string, remaining: number): Promise<void> {
    this.rooms.depart(room, identity);
    return this.inTurn(room, async () =>
      this.rooms.leave(room, identity, await this.occupancy(room, identity, false, remaining)),
    );
  }

  /** The guest's connection is gone without a report. */
  droppedFromVoiceRoom(room: string, identity: string): Promise<void> {
    return this.inTurn(room, () => this.rooms.drop(room, identity));
  }

  private roomCountChanged(roomName: string, participantCount: number): void {
    this.notify.outsideRoom(roomName, "room-participants-update", { roomName, participantCount });
    const game = this.rooms.gameRoomByName(roomName);
    const post = game && this.posts.get(game.postId);
    if (!post || post.closed) return;
    this.notifyPost(post, "lfg:update", { id: post.id, current_players: participantCount });
    if (participantCount >= post.team_size && !post.manual_close) this.closePost(post);
  }

  // ---- game rooms ----

  myGameRoom(guest: Guest): Reply {
    const room = this.rooms.gameRoomOf(guest.id);
    return reply(200, room ? { room: { id: room.id, livekit_room: room.name, game: room.game } } : {});
  }

  closeGameRoom(guest: Guest, idText: string): Reply {
    const room = this.gameRoomById(idText);
    if ("status" in room) return room;
    if (room.ownerId !== guest.id) return refuse(403, texts.ownerOnly);
    this.rooms.closeGameRoom(room);
    return reply(200, { success: true });
  }

  private gameRoomById(idText: string): GameRoom | Reply {
    const id = check.pathId(idText);
    if (!id.ok) return refuse(400, id.error);
    return this.rooms.gameRoom(id.value) ?? refuse(404, texts.roomNotFound);
  }

  gameRoomStatus(idText: string): Reply {
    const room = this.gameRoomById(idText);
    if ("status" in room) return room;
    return reply(200, { id: room.id, livekit_room: room.name, ...this.rooms.gameRoomStatus(room) });
  }

  gameRoomStatusByName(nameText: string): Reply {
    const name = check.roomName(nameText);
    if (!name.ok) return refuse(400, name.error);
    const room = this.rooms.gameRoomByName(name.value);
    if (!room) return refuse(404, texts.roomNotFound);
    return reply(200, { id: room.id, livekit_room: room.name, ...this.rooms.gameRoomStatus(room) });
  }

  privateRoomStatus(nameText: string): Reply {
    const name = check.roomName(nameText);
    if (!name.ok) return refuse(400, name.error);
    return reply(200, this.rooms.privateRoomStatus(name.value));
  }

  // ---- looking-for-group posts ----

  private wire(post: Post) {
    return postWire(post, this.rooms.count(post.roomName));
  }

  private notifyPost(post: Post, event: string, payload: unknown): void {
    if (post.visibility === "my_vede") this.notify.toClub(post.clubId, event, payload);
    else this.notify.toEveryone(event, payload);
  }

  private closePost(post: Post | undefined): void {
    if (!post || post.closed) return;
    post.closed = true;
    this.notifyPost(post, "lfg:closed", { id: post.id });
  }

  listPosts(scopeText: string | null): Reply {
    const scope = check.scope(scopeText);
    if (!scope.ok) return refuse(400, scope.error);
    const posts = this.posts.open().filter((p) => inScope(p, scope.value as Scope, CLUB_ID));
    return reply(200, { posts: posts.map((p) => this.wire(p)) });
  }

  /** A post makes its game room; an author keeps one open post, so an older one closes. */
  async createPost(guest: Guest, body: Body): Promise<Reply> {
    const fields = check.newPost(body);
    if (!fields.ok) return refuse(400, fields.error);
    const { password, ...post } = fields.value;
    const passwordHash = password === null ? null : await hashPassword(password);
    for (const older of this.posts.openOf(guest.id)) this.closePost(older);
    const created = this.posts.add({
      ...post,
      passwordHash,
      guestId: guest.id,
      nickname: guest.nickname,
      clubId: CLUB_ID,
      clubName: this.settings.clubName,
      gameRoomId: 0,
      roomName: "",
      createdAt: this.now(),
    });
    const room = this.rooms.createGameRoom({
      ownerId: guest.id,
      game: post.game,
      clubId: CLUB_ID,
      visibility: post.visibility,
      passwordHash,
      postId: created.id,
    });
    created.gameRoomId = room.id;
    created.roomName = room.name;
    const wire = this.wire(created);
    this.notifyPost(created, "lfg:new", wire);
    return reply(201, { success: true, post: wire, game_room: { id: room.id, livekit_room: room.name } });
  }

  closeOwnPost(guest: Guest, idText: string): Reply {
    const id = check.pathId(idText);
    if (!id.ok) return refuse(400, id.error);
    const post = this.posts.get(id.value);
    if (!post || post.closed) return refuse(404, texts.postGone);
    if (post.guestId !== guest.id) return refuse(403, texts.postOwnerOnly);
    this.closePost(post);
    return reply(200, { success: true });
  }

  /** `address` is where the request came from: wrong passwords are counted per post and address. */
  async joinPost(guest: Guest, idText: string, body: Body, address: string): Promise<Reply> {
    const id = check.pathId(idText);
    if (!id.ok) return refuse(400, id.error);
    const password = check.optionalPassword(body.password);
    if (!password.ok) return refuse(400, password.error);
    const post = this.posts.get(id.value);
    const room = post && this.rooms.gameRoom(post.gameRoomId);
    if (!post || post.closed || !room || room.closed) return refuse(404, texts.postGone);
    if (!canSee(post, CLUB_ID)) return refuse(403, texts.clubOnly);
    const identity = identityOf(guest);
    const answer = reply(200, { success: true, roomName: room.name, gameRoomId: room.id });
    if (post.guestId === guest.id || room.admitted.has(identity)) return answer;
    if (post.passwordHash !== null) {
      if (password.value === null) return refuse(403, texts.passwordNeeded);
      // Not per guest: a new nickname is one sign-in away, the PC it is typed on is not.
      const key = `${post.id}|${address}`;
      if (this.guesses.exhausted(key)) return refuse(429, texts.tooManyGuesses);
      if (!(await verifyPassword(password.value, post.passwordHash))) {
        this.guesses.failed(key);
        return refuse(403, texts.wrongPassword);
      }
      this.guesses.succeeded(key);
    }
    if (this.rooms.count(room.name) >= post.team_size) return refuse(409, texts.teamFull);
    room.admitted.add(identity);
    return answer;
  }
}
