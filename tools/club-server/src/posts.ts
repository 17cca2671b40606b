import type { Scope, Visibility } from "./validate.ts";

export interface Post {
  id: number;
  game: string;
  map: string;
  team_size: number;
  description: string | null;
  visibility: Visibility;
  manual_close: boolean;
  passwordHash: string | null;
  guestId: number;
  nickname: string;
  clubId: number;
  clubName: string;
  gameRoomId: number;
  roomName: string;
  createdAt: number;
  closed: boolean;
}

/** The post as clients see it: the password stays here, only whether there is one leaves. */
export function postWire(post: Post, currentPlayers: number) {
  return {
    id: post.id,
    game: post.game,
    map: post.map,
    team_size: post.team_size,
    current_players: currentPlayers,
    description: post.description,
    visibility: post.visibility,
    manual_close: post.manual_close,
    has_password: post.passwordHash !== null,
    nickname: post.nickname,
    guest_id: post.guestId,
    vede_id: post.clubId,
    vede_name: post.clubName,
    room_name: post.roomName,
    created_at: new Date(post.createdAt).toISOString(),
  };
}

/** Posts meant only for their own club stay inside it. */
export function canSee(post: Pick<Post, "visibility" | "clubId">, viewerClubId: number): boolean {
  return post.visibility !== "my_vede" || post.clubId === viewerClubId;
}

/** Which visible posts a board scope lists: own club, posts shared beyond their club, or all. */
export function inScope(post: Pick<Post, "visibility" | "clubId">, scope: Scope, viewerClubId: number): boolean {
  if (!canSee(post, viewerClubId)) return false;
  if (scope === "my_vede") return post.clubId === viewerClubId;
  if (scope === "all_clubs") return post.visibility !== "my_vede";
  return true;
}

/** The looking-for-group board. */
export class Posts {
  private readonly byId = new Map<number, Post>();
  private nextId = 1;

  add(fields: Omit<Post, "id" | "closed">): Post {
    const post: Post = { ...fields, id: this.nextId++, closed: false };
    this.byId.set(post.id, post);
    return post;
  }

  get(id: number): Post | undefined {
    return this.byId.get(id);
  }

  open(): Post[] {
    return [...this.byId.values()].filter((p) => !p.closed).reverse();
  }

  openOf(guestId: number): Post[] {
    return this.open().filter((p) => p.guestId === guestId);
  }
}
