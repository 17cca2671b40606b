// What an owner can do to a room and the people in it.
import { shownErrorText, failureOf, type Reply } from "../foundation/api/http";
import type { OwnPostCandidate, RoomRecord } from "../foundation/contracts";
import type { ShowToast } from "../foundation/toast";
import type { RoomList } from "./roomList";
import { TEXTS } from "./texts";

/** The fields of a looking-for-group post this module reads. */

export interface ModerationDeps {
  roomList: RoomList;
  token(): string | null;
  /** POST "/livekit/kick" with {identity, room}. */
  kick(identity: string, room: string): Promise<Reply>;
  /** POST "/livekit/mute" with {identity, room}. */
  mute(identity: string, room: string): Promise<Reply>;
  /** DELETE "/gamerooms/{id}". */
  deleteGameRoom(gameRoomId: string | number): Promise<Reply>;
  /** DELETE "/lfg/{id}". */
  deleteLfgPost(postId: string | number): Promise<Reply>;
  posts(): OwnPostCandidate[];
  removePost(postId: string | number): void;
  showToast: ShowToast;
  logError?: (...args: unknown[]) => void;
}

export class Moderation {
  private readonly logError: (...args: unknown[]) => void;

  constructor(private readonly deps: ModerationDeps) {
    this.logError = deps.logError ?? console.error;
  }

  kickUser(identity: string): Promise<void> {
    return this.act(identity, this.deps.kick, TEXTS.kicked);
  }

  muteParticipant(identity: string): Promise<void> {
    return this.act(identity, this.deps.mute, TEXTS.muted);
  }

  private async act(
    identity: string,
    request: (identity: string, room: string) => Promise<Reply>,
    success: (name: string) => string,
  ): Promise<void> {
    const { roomList, showToast } = this.deps;
    const room = roomList.state.rooms.find((entry) => entry.id === roomList.state.activeRoomId);
    if (!this.deps.token() || !room) return;
    const name = roomList.state.participants.find((person) => person.identity === identity)?.name || identity;
    const reply = await request(identity, room.roomName);
    if (reply.kind !== "answer") showToast(TEXTS.connectionError, "error");
    else if (reply.ok) showToast(success(name), "success");
    else showToast(shownErrorText(reply) || TEXTS.error, "error");
  }

  async closeGameRoom(entry: RoomRecord, ownGuestId: string | number | null): Promise<void> {
    if (!this.deps.token() || !entry.isOwner || !entry.isGameRoom) return;
    const { roomList, showToast } = this.deps;
    if (entry.gameRoomId != null) {
      const reply = await this.deps.deleteGameRoom(entry.gameRoomId);
      // The room is still open on the server: say why and keep it listed, with its post.
      if (failureOf(reply)) {
        showToast(shownErrorText(reply) || TEXTS.roomNotClosed, "error");
        return;
      }
    }
    const post = this.deps
      .posts()
      .find((candidate) => String(candidate.guest_id) === String(ownGuestId) && candidate.room_name === entry.roomName);
    if (post) {
      void this.deps.deleteLfgPost(post.id).then((reply) => {
        const failure = failureOf(reply);
        if (failure) this.logError("[Vede LFG] Close post error:", failure);
      });
      this.deps.removePost(post.id);
    }
    roomList.removeRoom(entry.id, false);
    showToast(TEXTS.roomClosed, "success");
  }

  async closePrivateRoom(entry: RoomRecord): Promise<void> {
    if (!this.deps.token() || !entry.isOwner || !entry.isPrivateRoom) return;
    const { roomList, showToast } = this.deps;
    try {
      const people = roomList.state.activeRoomId === entry.id ? roomList.state.participants : entry.participants;
      for (const person of people) {
        if (person.isVeriv || !person.identity) continue;
        await this.deps.kick(person.identity, entry.roomName);
      }
      roomList.removeRoom(entry.id, true);
      showToast(TEXTS.roomClosed, "success");
    } catch (error) {
      this.logError("Error", error);
      showToast(TEXTS.roomNotClosed, "error");
    }
  }
}
