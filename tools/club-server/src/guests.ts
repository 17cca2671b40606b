import { newSessionToken, tokenDigest } from "./secrets.ts";
import type { Status } from "./validate.ts";

export interface Guest {
  id: number;
  nickname: string;
  status: Status;
  /** Machine the guest last signed in from; gives the PC label. */
  machineId: string | null;
  /** Open realtime connections. */
  connections: number;
  /** Last authenticated request or heartbeat. */
  lastSeen: number;
  sessions: number;
}

/** How long an HTTP-only guest keeps his nickname after his last request. */
const NICKNAME_HOLD_MS = 45_000;

/** Guests, their sessions and the machines bound to them. */
export class Guests {
  private readonly byId = new Map<number, Guest>();
  private readonly sessions = new Map<string, number>();
  private readonly machines = new Map<string, number>();
  private nextId = 1;

  constructor(private readonly now: () => number) {}

  get(id: number): Guest | undefined {
    return this.byId.get(id);
  }

  /** The guest a LiveKit identity names, if any. */
  byIdentity(identity: string): Guest | undefined {
    return /^\d+$/.test(identity) ? this.byId.get(Number(identity)) : undefined;
  }

  all(): Guest[] {
    return [...this.byId.values()];
  }

  private byNickname(nickname: string): Guest | undefined {
    const wanted = nickname.toLocaleLowerCase("ru");
    return this.all().find((g) => g.nickname.toLocaleLowerCase("ru") === wanted);
  }

  /** Online means an open realtime connection. */
  isOnline(guest: Guest): boolean {
    return guest.connections > 0;
  }

  /** Signs in by nickname: the guest of that name unless someone holds it from another machine. */
  signIn(nickname: string, machineId: string | null): { guest: Guest; token: string } | "taken" {
    let guest = this.byNickname(nickname);
    if (guest) {
      const held = guest.sessions > 0 && (guest.connections > 0 || this.now() - guest.lastSeen < NICKNAME_HOLD_MS);
      if (held && (machineId === null || guest.machineId !== machineId)) return "taken";
    } else {
      guest = {
        id: this.nextId++,
        nickname,
        status: "online",
        machineId: null,
        connections: 0,
        lastSeen: 0,
        sessions: 0,
      };
      this.byId.set(guest.id, guest);
    }
    if (machineId !== null) guest.machineId = machineId;
    return { guest, token: this.openSession(guest) };
  }

  /** Signs in the guest bound to this machine, if any. */
  signInByMachine(machineId: string): { guest: Guest; token: string } | undefined {
    const id = this.machines.get(machineId);
    const guest = id === undefined ? undefined : this.byId.get(id);
    if (!guest) return undefined;
    guest.machineId = machineId;
    return { guest, token: this.openSession(guest) };
  }

  /** A guest bound to a machine before anyone signed in (the club's kept bindings); no session yet. */
  register(nickname: string, machineId: string): Guest {
    const guest: Guest = {
      id: this.nextId++,
      nickname,
      status: "online",
      machineId,
      connections: 0,
      lastSeen: 0,
      sessions: 0,
    };
    this.byId.set(guest.id, guest);
    this.machines.set(machineId, guest.id);
    return guest;
  }

  /** One machine signs in one guest: binding it moves it away from any other. */
  bindMachine(guest: Guest, machineId: string): void {
    this.machines.set(machineId, guest.id);
    guest.machineId = machineId;
  }

  private openSession(guest: Guest): string {
    const token = newSessionToken();
    this.sessions.set(tokenDigest(token), guest.id);
    guest.sessions++;
    guest.lastSeen = this.now();
    return token;
  }

  /** The guest of a session token; refreshes his last-seen time. */
  authenticate(token: string | undefined): Guest | undefined {
    if (!token) return undefined;
    const id = this.sessions.get(tokenDigest(token));
    const guest = id === undefined ? undefined : this.byId.get(id);
    if (guest) guest.lastSeen = this.now();
    return guest;
  }

  endSession(token: string): void {
    const digest = tokenDigest(token);
    const id = this.sessions.get(digest);
    if (id === undefined) return;
    this.sessions.delete(digest);
    const guest = this.byId.get(id);
    if (guest) guest.sessions--;
  }
}
