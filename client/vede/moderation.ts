// What an owner can do to a room and the people in it.
import type { RoomList, ToastType } from "./roomList";
import type { RoomRecord } from "./roomRecord";
import type { HttpAnswer } from "./voiceToken";

/** The fields of a looking-for-group post this module reads. */
export interface OwnPostCandidate {
  id: string | number;
  guest_id: string | number;
  room_name?: string;
}

export interface ModerationDeps {
  roomList: RoomList;
  token(): string | null;
  /** POST "/livekit/kick" with {identity, room}. */
  kick(identity: string, room: string): Promise<HttpAnswer>;
  /** POST "/livekit/mute" with {identity, room}. */
  mute(identity: string, room: string): Promise<HttpAnswer>;
  /** DELETE "/gamerooms/{id}". */
  deleteGameRoom(gameRoomId: string | number): Promise<unknown>;
  /** DELETE "/lfg/{id}". */
  deleteLfgPost(postId: string | number): Promise<unknown>;
  posts(): OwnPostCandidate[];
  removePost(postId: string | number): void;
  showToast(message: string, type?: ToastType): void;
  logError?: (...args: unknown[]) => void;
}

function errorOf(body: unknown): string {
  const error = typeof body === "object" && body !== null ? (body as { error?: unknown }).error : undefined;
  return typeof error === "string" && error ? error : "Ошибка";
}

export class Moderation {
  private readonly logError: (...args: unknown[]) => void;

  constructor(private readonly deps: ModerationDeps) {
    this.logError = deps.logError ?? console.error;
  }

  kickUser(identity: string): Promise<void> {
    return this.act(identity, this.deps.kick, (name) => `${name} удалён из комнаты`);
  }

  muteParticipant(identity: string): Promise<void> {
    return this.act(identity, this.deps.mute, (name) => `${name} заглушен`);
  }

  private async act(
    identity: string,
    request: (identity: string, room: string) => Promise<HttpAnswer>,
    success: (name: string) => string,
  ): Promise<void> {
    const { roomList, showToast } = this.deps;
    const room = roomList.state.rooms.find((entry) => entry.id === roomList.state.activeRoomId);
    if (!this.deps.token() || !room) return;
    const name = roomList.state.participants.find((person) => person.identity === identity)?.name || identity;
    let answer: HttpAnswer;
    try {
      answer = await request(identity, room.roomName);
    } catch {
      showToast("Ошибка соединения", "error");
      return;
    }
    if (answer.body === undefined) showToast("Ошибка соединения", "error");
    else if (answer.ok) showToast(success(name), "success");
    else showToast(errorOf(answer.body), "error");
  }

  async closeGameRoom(entry: RoomRecord, ownGuestId: string | number | null): Promise<void> {
    if (!this.deps.token() || !entry.isOwner || !entry.isGameRoom) return;
    const { roomList, showToast } = this.deps;
    try {
      if (entry.gameRoomId != null) await this.deps.deleteGameRoom(entry.gameRoomId);
    } catch {
      showToast("Ошибка закрытия комнаты", "error");
      return;
    }
    const post = this.deps
      .posts()
      .find((candidate) => String(candidate.guest_id) === String(ownGuestId) && candidate.room_name === entry.roomName);
    if (post) {
      this.deps.deleteLfgPost(post.id).catch((error) => this.logError("[Vede LFG] Close post error:", error));
      this.deps.removePost(post.id);
    }
    roomList.removeRoom(entry.id, "none", false);
    showToast("Комната закрыта", "success");
  }

  async closePrivateRoom(entry: RoomRecord): Promise<void> {
    if (!this.deps.token() || !entry.isOwner || !entry.isPrivateRoom) return;
    const { roomList, showToast } = this.deps;
    try {
      const people =
        roomList.state.activeRoomId === entry.id ? roomList.state.participants : entry.participants;
      for (const person of people) {
        if (person.isVeriv || !person.identity) continue;
        await this.deps.kick(person.identity, entry.roomName).catch(() => undefined);
      }
      roomList.removeRoom(entry.id, "first", true);
      showToast("Комната закрыта", "success");
    } catch (error) {
      this.logError("Error", error);
      showToast("Ошибка закрытия комнаты", "error");
    }
  }
}
