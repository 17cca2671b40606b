// The looking-for-group board: the post list and its filters, creating, closing and joining posts,
// restoring the own game room, and the realtime post events. No DOM: views render `store`.
import type { Reply } from "../foundation/api/http";
import { shownErrorText, failureOf, isSuccess } from "../foundation/api/http";
import type { NewPost } from "../foundation/api/lfg";
import type { VoiceTokenResult } from "../foundation/api/livekit";
import type { ClosedPost, PostPlayers } from "../foundation/api/realtimeEvents";
import { isRecord, pathSafeId, pathSafeName, readPosts, sameId, type Id, type LfgPost } from "../foundation/api/wire";
import type { BoardRoomList } from "../foundation/contracts";
import type { ConfirmOptions } from "../foundation/features";
import { Succession, type Lifetime } from "../foundation/lifetime";
import { createStore, type Store } from "../foundation/store";
import type { Timers } from "../foundation/timers";
import type { ShowToast } from "../foundation/toast";
import type { Suggestion } from "./boardFilter";
import { OTHER_GAME, postRoomName, type LfgScope, type LfgVisibility } from "./lfgPost";
import { MAX_ROOMS, joinedGameRoomRecord, ownGameRoomRecord } from "./roomRecord";
import { carriedRefusal, enterRoom, errorNotice, joinRoom, type JoinDoor } from "./roomJoin";
import { TEXTS } from "./texts";

export const REPLACE_CONFIRMATION: ConfirmOptions = {
  title: TEXTS.replaceTitle,
  message: TEXTS.replaceMessage,
  confirmText: TEXTS.create,
  cancelText: TEXTS.cancel,
};

/** The create-post dialog's fields; they outlive the dialog. */
export interface CreatePostDraft {
  game: string;
  customGame: string;
  map: string;
  teamSize: number;
  visibility: LfgVisibility;
  manualClose: boolean;
  password: string;
}

export interface PasswordPrompt {
  postId: Id;
  password: string;
}

export interface BoardState {
  lfgPosts: LfgPost[];
  /** The temporary copy of the player's post while its creation is under way; none otherwise. */
  pendingPost: LfgPost | null;
  lfgScope: LfgScope;
  gameFilter: string;
  /** What the filter field shows: a chosen game's label, or what was typed. */
  filterText: string;
  passwordPrompt: PasswordPrompt | null;
  /** Room names whose join is under way. */
  joiningLfgRooms: ReadonlySet<string>;
  draft: CreatePostDraft;
  dialogOpen: boolean;
  confirmOpen: boolean;
}

export const INITIAL_DRAFT: CreatePostDraft = {
  game: "Tarkov",
  customGame: "",
  map: "",
  teamSize: 2,
  visibility: "my_vede",
  manualClose: false,
  password: "",
};

export const initialBoardState = (): BoardState => ({
  lfgPosts: [],
  pendingPost: null,
  lfgScope: "my_vede",
  gameFilter: "",
  filterText: "",
  passwordPrompt: null,
  joiningLfgRooms: new Set(),
  draft: INITIAL_DRAFT,
  dialogOpen: false,
  confirmOpen: false,
});

export interface BoardDeps {
  token(): string | null;
  /** The lifetime of the session now running: what a session started does nothing after it. */
  session(): Lifetime;
  guest(): { id: Id; nickname: string } | null;
  vede(): { id: Id; name: string } | null;
  roomList: BoardRoomList;
  /** GET "/lfg?scope={scope}". */
  listPosts(scope: LfgScope): Promise<Reply>;
  /** GET "/clubs/online", sent together with the post list. */
  clubsOnline(): Promise<Reply>;
  /** GET "/gamerooms/my". */
  myGameRoom(): Promise<Reply>;
  /** POST "/lfg"; network failures are tried again by the request itself. */
  createPost(post: NewPost): Promise<Reply>;
  /** DELETE "/lfg/{id}". */
  closePost(id: Id): Promise<Reply>;
  /** POST "/lfg/{id}/join" with {password}. */
  joinPost(id: Id, password: string | null): Promise<Reply>;
  /** The new game room's token: three attempts, every refusal tried again. */
  gameRoomToken(roomName: string): Promise<VoiceTokenResult>;
  showToast: ShowToast;
  setView(view: "login"): void;
  confirm(options: ConfirmOptions): Promise<boolean>;
  timers: Timers;
  log?: (...args: unknown[]) => void;
}

/** What a card offers on its right; "creating": the own post's close, not yet possible. */
export type CardAction = "close" | "creating" | "inRoom" | "password" | "join";

export function cardAction(
  post: LfgPost,
  ownGuestId: Id | null,
  listedRoomNames: ReadonlySet<string>,
  state: Pick<BoardState, "joiningLfgRooms" | "passwordPrompt" | "pendingPost">,
): CardAction {
  if (post === state.pendingPost) return "creating";
  if (sameId(post.guest_id, ownGuestId)) return "close";
  const room = postRoomName(post.room_name, post.guest_id);
  if (listedRoomNames.has(room) || state.joiningLfgRooms.has(room)) return "inRoom";
  if (post.has_password && state.passwordPrompt && sameId(state.passwordPrompt.postId, post.id)) return "password";
  return "join";
}

export class Board {
  readonly store: Store<BoardState> = createStore(initialBoardState());
  private readonly log: (...args: unknown[]) => void;
  /** Only the newest load may replace the list, and only while its session runs. */
  private readonly loads = new Succession();

  /** Joins from the board sign in again, speak and log through the board's own collaborators. */
  private readonly door: JoinDoor;

  constructor(private readonly deps: BoardDeps) {
    this.log = deps.log ?? console.error;
    this.door = { token: deps.token, setView: deps.setView, showToast: deps.showToast, logError: this.log };
  }

  get state(): BoardState {
    return this.store.get();
  }

  private set(patch: Partial<BoardState> | ((state: BoardState) => Partial<BoardState>)): void {
    this.store.set(patch);
  }

  private get rooms() {
    return this.deps.roomList.state.rooms;
  }

  // ---- loading ----

  async loadLFG(): Promise<void> {
    const token = this.deps.token();
    if (!token) return;
    const load = this.loads.next(this.deps.session());
    const [list, online] = await Promise.all([
      this.deps.listPosts(this.state.lfgScope || "my_vede"),
      this.deps.clubsOnline(),
    ]);
    if (load.ended) return;
    // A refusal (a lost session, a server error) keeps the list as well: its body holds no posts.
    for (const reply of [list, online]) {
      const failure = reply.kind === "answer" ? failureOf(reply) : reply.error;
      if (failure) {
        this.log("[Vede LFG] Load error:", failure);
        return;
      }
    }
    if (list.kind !== "answer") return;
    this.set({ lfgPosts: readPosts(list.data.posts), pendingPost: null });
  }

  async loadMyGameRoom(): Promise<void> {
    if (!this.deps.token()) return;
    const session = this.deps.session();
    const reply = await this.deps.myGameRoom();
    if (session.ended) return;
    if (reply.kind !== "answer" || !reply.ok) {
      this.log("Error", reply.kind === "answer" ? failureOf(reply) : reply.error);
      return;
    }
    const room = reply.data.room;
    if (!isRecord(room)) return;
    const roomName = pathSafeName(room.livekit_room);
    const gameRoomId = pathSafeId(room.id);
    if (!roomName || gameRoomId === undefined || this.rooms.some((entry) => entry.roomName === roomName)) return;
    const game = typeof room.game === "string" ? room.game : "";
    this.deps.roomList.addRoom(
      ownGameRoomRecord(`gameroom-restored-${gameRoomId}`, roomName, null, game, gameRoomId),
      false,
    );
  }

  // ---- creating ----

  async createLFG(force = false): Promise<void> {
    const guest = this.deps.guest();
    if (!this.deps.token() || !guest) {
      this.deps.setView("login");
      return;
    }
    const { draft } = this.state;
    const game = draft.game === OTHER_GAME ? draft.customGame.trim() : draft.game;
    if (!game) {
      this.deps.showToast(TEXTS.enterGameName, "error");
      return;
    }
    const ownedGameRooms = this.rooms.filter((room) => room.isOwner && room.isGameRoom);
    if (!force && ownedGameRooms.some((room) => room.participantCount >= 2)) {
      this.askToReplace();
      return;
    }
    const listWasFull = this.rooms.length >= MAX_ROOMS;
    // The older game room lives on for the players in it; only this player's entry goes.
    if (ownedGameRooms[0]) this.deps.roomList.removeRoom(ownedGameRooms[0].id, false);
    // The new game room is this player's choice of a room, unless he chooses another before it is ready.
    const join = this.deps.roomList.beginJoin();

    const optimistic: LfgPost = {
      id: this.deps.timers.now(),
      game,
      map: draft.map,
      team_size: draft.teamSize,
      current_players: 0,
      nickname: guest.nickname,
      guest_id: guest.id,
      vede_name: this.deps.vede()?.name,
      visibility: draft.visibility,
      description: null,
      manual_close: draft.manualClose,
    };
    this.set((state) => ({
      dialogOpen: false,
      confirmOpen: false,
      lfgPosts: [optimistic, ...state.lfgPosts],
      pendingPost: optimistic,
      draft: { ...state.draft, map: "", customGame: "", password: "" },
    }));
    const takeBack = () =>
      this.set((state) => ({
        lfgPosts: state.lfgPosts.filter((post) => post !== optimistic),
        pendingPost: state.pendingPost === optimistic ? null : state.pendingPost,
      }));

    const reply = await this.deps.createPost({
      game,
      map: draft.map,
      team_size: draft.teamSize,
      visibility: draft.visibility,
      manual_close: draft.manualClose,
      password: draft.password,
    });
    if (join.session.ended) return;
    if (reply.kind !== "answer") {
      this.log("CreateLFG error:", reply.error);
      takeBack();
      this.deps.showToast(TEXTS.connectionError, "error");
      return;
    }
    if (!reply.ok) {
      takeBack();
      this.deps.showToast(shownErrorText(reply) || TEXTS.postNotCreated, "error");
      return;
    }

    void this.loadLFG();
    const gameRoom = reply.data.game_room;
    const roomName = isRecord(gameRoom) ? pathSafeName(gameRoom.livekit_room) : undefined;
    if (!isRecord(gameRoom) || !roomName) {
      this.deps.showToast(TEXTS.postCreated, "success");
      return;
    }
    if (listWasFull) {
      this.deps.showToast(TEXTS.postCreatedListFull, "info");
      return;
    }
    const gameRoomId = pathSafeId(gameRoom.id) ?? null;
    const rooms = this.deps.roomList;
    await enterRoom(rooms, this.door, join, roomName, {
      request: (name) => this.deps.gameRoomToken(name),
      failure: (result) => {
        if (result.error !== "network") return { text: TEXTS.postCreatedConnectYourself, kind: "success" };
        this.log("Voice connection error:", new Error("No answer to the voice token request"));
        return { text: TEXTS.postCreatedPressConnect, kind: "success" };
      },
      landing: {
        record: (token, name) => ownGameRoomRecord(rooms.newRoomId("gameroom-"), name, token, game, gameRoomId),
      },
      success: TEXTS.postCreatedInRoom,
      elsewhere: TEXTS.postCreated,
    });
  }

  confirmCreateLFG(): Promise<void> {
    return this.createLFG(true);
  }

  private askToReplace(): void {
    this.set({ confirmOpen: true });
    void this.deps.confirm(REPLACE_CONFIRMATION).then((confirmed) => {
      this.set({ confirmOpen: false });
      if (confirmed) void this.confirmCreateLFG();
    });
  }

  // ---- closing and joining ----

  async cancelLFG(postId: Id): Promise<void> {
    if (!this.deps.token()) return;
    this.removePost(postId);
    this.deps.showToast(TEXTS.searchClosed, "success");
    const session = this.deps.session();
    const reply = await this.deps.closePost(postId);
    // A post the club server kept comes back.
    if (!isSuccess(reply) && !session.ended) void this.loadLFG();
  }

  joinLFG(
    postId: Id,
    guestId: Id,
    nickname: string,
    game: string,
    roomName: string | undefined,
    password: string | null = null,
  ): Promise<void> {
    let gameRoomId: string | number | null = null;
    const mark = postRoomName(roomName, guestId);
    const rooms = this.deps.roomList;
    return joinRoom(rooms, this.door, {
      roomName: mark,
      listed: { text: TEXTS.alreadyInThisRoom },
      start: () => {
        if (this.state.joiningLfgRooms.has(mark)) return false;
        this.setJoining(mark, true);
        return true;
      },
      resolve: async () => {
        const reply = await this.deps.joinPost(postId, password);
        if (reply.kind !== "answer") return { refusal: TEXTS.connectionError };
        if (!reply.ok) return { refusal: shownErrorText(reply) || TEXTS.error };
        gameRoomId = pathSafeId(reply.data.gameRoomId) ?? null;
        return { roomName: pathSafeName(reply.data.roomName) ?? mark };
      },
      done: () => this.setJoining(mark, false),
      failure: (result) =>
        errorNotice(result.error === "not_found" ? TEXTS.roomNotFound : carriedRefusal(result) || TEXTS.cannotConnect),
      landing: {
        record: (token, name) =>
          joinedGameRoomRecord(rooms.newRoomId("vede-lfg-"), name, token, { game, nickname }, gameRoomId),
      },
      success: TEXTS.joinedPostRoom(game || nickname),
    });
  }

  /** A card's join: a password post opens its prompt instead. */
  joinPost(post: LfgPost): Promise<void> | void {
    if (post.has_password) {
      this.set({ passwordPrompt: { postId: post.id, password: "" } });
      return;
    }
    return this.joinLFG(post.id, post.guest_id, post.nickname, post.game, post.room_name);
  }

  /** Enter or "Войти" in a password prompt: an empty password is not sent. */
  submitPassword(post: LfgPost): Promise<void> | void {
    const prompt = this.state.passwordPrompt;
    if (!prompt || !sameId(prompt.postId, post.id) || !prompt.password) return;
    this.set({ passwordPrompt: null });
    return this.joinLFG(post.id, post.guest_id, post.nickname, post.game, post.room_name, prompt.password);
  }

  typePassword(password: string): void {
    this.set((state) => (state.passwordPrompt ? { passwordPrompt: { ...state.passwordPrompt, password } } : {}));
  }

  closePasswordPrompt(): void {
    this.set({ passwordPrompt: null });
  }

  private setJoining(roomName: string, joining: boolean): void {
    this.set((state) => {
      const next = new Set(state.joiningLfgRooms);
      if (joining) next.add(roomName);
      else next.delete(roomName);
      return { joiningLfgRooms: next };
    });
  }

  // ---- realtime ----

  handleNewPost(post: LfgPost): void {
    if (this.state.lfgScope === "my_vede" && !sameId(post.vede_id, this.deps.vede()?.id)) return;
    const own = sameId(post.guest_id, this.deps.guest()?.id);
    this.set((state) => {
      if (state.lfgPosts.some((listed) => sameId(listed.id, post.id))) return {};
      // The player's own new post takes the place of its temporary copy.
      const pending = own ? state.pendingPost : null;
      if (pending && state.lfgPosts.includes(pending)) {
        return { lfgPosts: state.lfgPosts.map((listed) => (listed === pending ? post : listed)), pendingPost: null };
      }
      return { lfgPosts: [post, ...state.lfgPosts] };
    });
  }

  handleUpdatePost(update: PostPlayers): void {
    this.set((state) => ({
      lfgPosts: state.lfgPosts.map((post) =>
        sameId(post.id, update.id) ? { ...post, current_players: update.current_players } : post,
      ),
    }));
  }

  handleClosedPost(closed: ClosedPost): void {
    this.removePost(closed.id);
  }

  // ---- what the rooms feature reads ----

  posts(): LfgPost[] {
    return this.state.lfgPosts;
  }

  removePost(postId: Id): void {
    this.set((state) => ({ lfgPosts: state.lfgPosts.filter((post) => !sameId(post.id, postId)) }));
  }

  // ---- scope, filter and dialog ----

  setScope(scope: LfgScope): void {
    this.set({ lfgScope: scope });
    void this.loadLFG();
  }

  typeFilter(text: string): void {
    this.set({ gameFilter: text, filterText: text });
  }

  chooseSuggestion(suggestion: Suggestion): void {
    this.set({ gameFilter: suggestion.value, filterText: suggestion.label });
  }

  /** A click on a card's game: the field keeps its text. */
  filterByGame(game: string): void {
    this.set({ gameFilter: game });
  }

  resetFilter(): void {
    this.set({ gameFilter: "", filterText: "" });
  }

  openCreateDialog(): void {
    if (!this.deps.guest()) {
      this.deps.setView("login");
      return;
    }
    this.set({ dialogOpen: true });
  }

  closeCreateDialog(): void {
    this.set({ dialogOpen: false });
  }

  updateDraft(patch: Partial<CreatePostDraft>): void {
    this.set((state) => ({ draft: { ...state.draft, ...patch } }));
  }

  /** Sign-out: the posts, everything under way and what this player typed or chose go. */
  clear(): void {
    this.loads.end();
    this.set(initialBoardState());
  }
}
