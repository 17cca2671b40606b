// The club's other online members: loaded every 30 s and corrected in between by the realtime channel.
import type { Reply } from "../foundation/api/http";
import type { MembersSnapshot, MemberStatusChange } from "../foundation/api/realtimeEvents";
import { readMember, sameId, type Id, type PresenceStatus } from "../foundation/api/wire";
import { Succession } from "../foundation/lifetime";
import { runPeriodically } from "../foundation/periodic";
import { createStore, type ReadableStore } from "../foundation/store";
import type { Timers } from "../foundation/timers";

export const MEMBER_RELOAD_INTERVAL_MS = 30000;

/** What other players see of a member; "offline" only ever comes from the club server. */
export type MemberStatus = PresenceStatus | "offline";

export interface MemberRecord {
  id: Id;
  username: string;
  status: MemberStatus;
  nickname?: string;
  pcNumber?: string;
  /** Loaded entries keep whatever else the club server sends. */
  [field: string]: unknown;
}

export interface MemberListState {
  members: readonly MemberRecord[];
}

/** Who is signed in; the list exists only while all three are known. */
export interface MemberListSession {
  token: string | null;
  guestId: Id | null;
  clubId: Id | null;
}

export interface MemberListDeps {
  loadMembers(token: string): Promise<Reply>;
  timers: Timers;
  logError(message: string, error: unknown): void;
}

/** Two sessions without a guest (or club) have the same one. */
const sameOrNone = (a: Id | null, b: Id | null) => (a === null && b === null) || sameId(a, b);
const statusOf = (value: unknown): MemberStatus =>
  typeof value === "string" && value !== "" ? (value as MemberStatus) : "online";

const DIGITS = /^(0|[1-9][0-9]*)$/;

/**
 * A member's key: a number and its digits name the same guest (as `sameId` says), so ids in digits are keyed
 * as numbers, which a map finds about twice as fast as texts in a club of 100,000.
 */
function keyOf(id: Id): string | number {
  if (typeof id !== "string" || !DIGITS.test(id)) return id;
  const number = Number(id);
  return Number.isSafeInteger(number) ? number : id;
}

export class MemberList {
  private readonly published = createStore<MemberListState>({ members: [] });
  /** What views draw: changed once per turn of the event loop, however many changes the turn made. */
  readonly store: ReadableStore<MemberListState> = this.published;
  /**
   * The members by id, in list order (a map keeps the order of first arrival): an event changes one entry
   * instead of copying the whole list, which is copied once, when the turn's changes are published.
   */
  private readonly byId = new Map<string | number, MemberRecord>();
  private publishing = false;
  private session: MemberListSession = { token: null, guestId: null, clubId: null };
  private stopLoads: (() => void) | null = null;
  /** One lifetime per signed-in session: an answer for an earlier one is dropped. */
  private readonly sessions = new Succession();
  /**
   * Realtime changes heard while a load is on its way, one list per load. The answer may have been made
   * before them (players signing in together), so they are applied again on top of it.
   */
  private readonly heardDuringLoads = new Set<Array<() => void>>();

  constructor(private readonly deps: MemberListDeps) {}

  /** The list as it stands, published or not. */
  get members(): readonly MemberRecord[] {
    return this.publishing ? [...this.byId.values()] : this.published.get().members;
  }

  /** Follows the sign-in: a new token, guest or club restarts the loads; a missing one empties the list. */
  setSession(next: MemberListSession): void {
    const current = this.session;
    if (
      next.token === current.token &&
      sameOrNone(next.guestId, current.guestId) &&
      sameOrNone(next.clubId, current.clubId)
    ) {
      return;
    }
    this.session = next;
    this.stopReloads();
    if (!next.token || next.guestId === null || next.clubId === null) {
      this.replace([]);
      return;
    }
    this.sessions.next();
    // A load still waiting for a hung server makes the next one skip its turn.
    this.stopLoads = runPeriodically(this.deps.timers, MEMBER_RELOAD_INTERVAL_MS, () => this.load());
  }

  async load(): Promise<void> {
    const { token } = this.session;
    if (!token) return;
    const session = this.sessions.current();
    const heard: Array<() => void> = [];
    this.heardDuringLoads.add(heard);
    let reply: Reply;
    try {
      reply = await this.deps.loadMembers(token);
    } finally {
      this.heardDuringLoads.delete(heard);
    }
    if (session.ended) return;
    if (reply.kind === "network" || reply.kind === "timeout") {
      this.deps.logError("[Vede] Error fetching members:", reply.error);
      return;
    }
    if (reply.kind !== "answer" || !reply.ok) return;
    const members = Array.isArray(reply.data.members)
      ? reply.data.members.flatMap((item) => readMember(item) ?? [])
      : [];
    this.replace(members.map((member) => ({ ...member, username: member.nickname, status: statusOf(member.status) })));
    for (const change of heard) change();
  }

  handleSnapshot(snapshot: MembersSnapshot): void {
    this.hear(() => this.applySnapshot(snapshot));
  }

  handleMemberStatus(change: MemberStatusChange): void {
    this.hear(() => this.applyMemberStatus(change));
  }

  dispose(): void {
    this.setSession({ token: null, guestId: null, clubId: null });
  }

  private hear(change: () => void): void {
    for (const heard of this.heardDuringLoads) heard.push(change);
    change();
  }

  private applySnapshot(snapshot: MembersSnapshot): void {
    const members: MemberRecord[] = [];
    for (const { id, nickname, status } of snapshot.members)
      members.push({ id, username: nickname, status: statusOf(status) });
    this.replace(members);
  }

  private applyMemberStatus(change: MemberStatusChange): void {
    const key = keyOf(change.guestId);
    if (this.isOwn(change.guestId)) return;
    const listed = this.byId.get(key);
    if (!change.isOnline) {
      if (this.byId.delete(key)) this.changed();
      return;
    }
    const status = statusOf(change.status);
    this.byId.set(key, listed ? { ...listed, status } : { id: change.guestId, username: change.nickname, status });
    this.changed();
  }

  /** The whole list anew, without the own guest; a guest listed twice keeps his first place and his last entry. */
  private replace(members: MemberRecord[]): void {
    this.byId.clear();
    const guestId = this.session.guestId;
    const own = guestId === null ? null : keyOf(guestId);
    for (const member of members) {
      const key = keyOf(member.id);
      if (key !== own) this.byId.set(key, member);
    }
    this.changed();
  }

  private changed(): void {
    if (this.publishing) return;
    this.publishing = true;
    queueMicrotask(() => {
      this.publishing = false;
      this.published.set({ members: [...this.byId.values()] });
    });
  }

  private isOwn(id: unknown): boolean {
    return sameId(this.session.guestId, id);
  }

  private stopReloads(): void {
    this.sessions.end();
    this.stopLoads?.();
    this.stopLoads = null;
  }
}
