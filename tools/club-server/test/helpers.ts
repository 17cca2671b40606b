import { createServer, request as httpRequest, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { io, type Socket } from "socket.io-client";
import { startClubServer, type ClubServerOptions, type RunningClubServer } from "../src/server.ts";

export const API_KEY = "testkey";
export const API_SECRET = "test-secret-that-is-long-enough-0123456789";

export interface Answer {
  status: number;
  body: Record<string, any>;
  headers: Headers;
}

/** One club server on an ephemeral loopback port, with a client for its API. */
export class TestClub {
  private constructor(
    readonly server: RunningClubServer,
    private readonly sockets: Socket[] = [],
  ) {}

  static async start(options: Partial<ClubServerOptions> = {}): Promise<TestClub> {
    const server = await startClubServer({
      host: "127.0.0.1",
      port: 0,
      apiKey: API_KEY,
      apiSecret: API_SECRET,
      mediaUrl: "ws://127.0.0.1:9",
      ...options,
    });
    return new TestClub(server);
  }

  /** `from`: the loopback address to send from, playing another club PC (127.0.0.1 unless given). */
  async request(
    method: string,
    path: string,
    { token, body, from }: { token?: string; body?: unknown; from?: string } = {},
  ): Promise<Answer> {
    const headers: Record<string, string> = {};
    if (token) headers.Authorization = `Bearer ${token}`;
    if (body !== undefined) headers["Content-Type"] = "application/json";
    const url = path === "/info" ? `${this.server.url}/info` : `${this.server.url}/api${path}`;
    const payload = body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body);
    if (from) return requestFrom(from, method, url, headers, payload);
    const response = await fetch(url, { method, headers, body: payload });
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : {}, headers: response.headers };
  }

  /** Signs a guest in by nickname; answers his token and id. */
  async signIn(nickname: string, hardwareId: string | null = null): Promise<{ token: string; id: number }> {
    const answer = await this.request("POST", "/auth/login", { body: { nickname, hardware_id: hardwareId } });
    if (answer.status !== 200) throw new Error(`sign-in of ${nickname} failed: ${JSON.stringify(answer.body)}`);
    return { token: answer.body.token, id: answer.body.guest.id };
  }

  /** A realtime connection, resolved once the handshake is accepted. */
  async connect(token: string): Promise<Events> {
    const socket = io(this.server.url, {
      path: "/socket.io",
      auth: { token },
      transports: ["websocket"],
      reconnection: false,
      forceNew: true,
    });
    this.sockets.push(socket);
    const events = new Events(socket);
    await new Promise<void>((resolve, reject) => {
      socket.once("connect", () => resolve());
      socket.once("connect_error", reject);
    });
    return events;
  }

  async close(): Promise<void> {
    for (const socket of this.sockets) socket.disconnect();
    await this.server.close();
  }
}

/** Records every event of a socket so tests can wait for one or assert that none came. */
export class Events {
  private readonly seen: { event: string; payload: any }[] = [];
  private waiters: { event: string; match: (p: any) => boolean; resolve: (p: any) => void }[] = [];

  constructor(readonly socket: Socket) {
    socket.onAny((event: string, payload: unknown) => {
      this.seen.push({ event, payload });
      const waiter = this.waiters.find((w) => w.event === event && w.match(payload));
      if (waiter) {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        waiter.resolve(payload);
      }
    });
  }

  emit(event: string, payload?: unknown): void {
    this.socket.emit(event, payload);
  }

  /** The next (or an already seen, unconsumed) event of that name matching `match`. */
  next(event: string, match: (payload: any) => boolean = () => true, timeoutMs = 3000): Promise<any> {
    const index = this.seen.findIndex((s) => s.event === event && match(s.payload));
    if (index >= 0) return Promise.resolve(this.seen.splice(index, 1)[0].payload);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${event} within ${timeoutMs} ms`)), timeoutMs);
      this.waiters.push({
        event,
        match,
        resolve: (payload) => {
          clearTimeout(timer);
          this.seen.splice(
            this.seen.findIndex((s) => s.payload === payload && s.event === event),
            1,
          );
          resolve(payload);
        },
      });
    });
  }

  /** Events of that name seen and not consumed so far. */
  all(event: string): any[] {
    return this.seen.filter((s) => s.event === event).map((s) => s.payload);
  }

  /** Lets in-flight events arrive: a round trip through the server. */
  async settle(): Promise<void> {
    await new Promise<void>((resolve) => this.socket.emit("heartbeat", undefined, () => resolve()));
  }
}

export interface TwirpCall {
  method: string;
  authorization: string | undefined;
  body: Record<string, any>;
}

/** A stand-in for the media server's Twirp room service that records what it receives. */
export class FakeRoomService {
  readonly calls: TwirpCall[] = [];
  /** "room/identity" pairs that are connected, with their tracks. */
  readonly participants = new Map<string, { sid: string; type: string; muted?: boolean }[]>();
  down = false;
  /** How long the room listing takes to answer. */
  listingDelayMs = 0;

  private constructor(private readonly server: Server) {}

  static async start(): Promise<FakeRoomService> {
    const server = createServer();
    const fake = new FakeRoomService(server);
    server.on("request", (req, res) => fake.handle(req, res.writeHead.bind(res), res.end.bind(res)));
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    return fake;
  }

  get url(): string {
    return `ws://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  private async handle(
    req: IncomingMessage,
    writeHead: (status: number, headers: Record<string, string>) => void,
    end: (text: string) => void,
  ) {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const method = (req.url ?? "").replace("/twirp/livekit.RoomService/", "");
    const body = JSON.parse(Buffer.concat(chunks).toString() || "{}");
    this.calls.push({ method, authorization: req.headers.authorization, body });
    const answer = (status: number, json: unknown) => {
      writeHead(status, { "Content-Type": "application/json" });
      end(JSON.stringify(json));
    };
    if (this.down) return answer(503, { code: "unavailable", msg: "down" });
    if (method === "ListParticipants") {
      await sleep(this.listingDelayMs);
      const prefix = `${body.room}/`;
      const identities = [...this.participants.keys()].filter((key) => key.startsWith(prefix));
      return answer(200, { participants: identities.map((key) => ({ identity: key.slice(prefix.length) })) });
    }
    const tracks = this.participants.get(`${body.room}/${body.identity}`);
    if (!tracks) return answer(404, { code: "not_found", msg: "participant not found" });
    if (method === "GetParticipant") return answer(200, { identity: body.identity, tracks });
    if (method === "RemoveParticipant") {
      this.participants.delete(`${body.room}/${body.identity}`);
      return answer(200, {});
    }
    if (method === "MutePublishedTrack") return answer(200, { track: { sid: body.trackSid, muted: true } });
    return answer(404, { code: "bad_route", msg: "no such method" });
  }

  close(): Promise<void> {
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** One request through node:http bound to a local address (fetch cannot choose one). */
function requestFrom(
  localAddress: string,
  method: string,
  url: string,
  headers: Record<string, string>,
  body: string | undefined,
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(url, { method, headers, localAddress }, (res) => {
      const chunks: Buffer[] = [];
      res.on("data", (chunk: Buffer) => chunks.push(chunk));
      res.on("end", () => {
        const text = Buffer.concat(chunks).toString("utf8");
        const answerHeaders = new Headers();
        for (const [name, value] of Object.entries(res.headers))
          if (typeof value === "string") answerHeaders.set(name, value);
        resolve({ status: res.statusCode ?? 0, body: text ? JSON.parse(text) : {}, headers: answerHeaders });
      });
    });
    req.on("error", reject);
    req.end(body);
  });
}
