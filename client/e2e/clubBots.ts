// Players without a browser for the browser suites: signed in over HTTP, online over the realtime channel,
// and in a voice room through a bare LiveKit signalling socket (listed as a participant, publishing nothing).
import { io, type Socket } from "socket.io-client";
import WebSocket from "ws";

export interface Bot {
  id: string | number;
  nickname: string;
  token: string;
  /** Opens the realtime channel: the club lists the bot among its online members. */
  goOnline(): Promise<void>;
  /** The realtime channel `goOnline` opened: a player that sends whatever he likes. */
  realtime(): Socket;
  /** Joins a LiveKit room with a token the club server grants. */
  joinVoice(room: string): Promise<void>;
  /** Leaves the LiveKit rooms joined; the realtime channel stays open. */
  leaveVoice(): void;
  /** Posts on the board; answers the post's game room name. */
  post(fields: {
    game: string;
    map?: string;
    team_size?: number;
    visibility?: string;
    password?: string;
  }): Promise<string>;
  setStatus(status: "online" | "idle" | "dnd" | "invisible"): Promise<void>;
  /** Grants the bot a room without joining it, so that its occupancy reports count; fails when refused. */
  grant(room: string): Promise<void>;
  close(): void;
}

async function call<T = unknown>(url: string, method: string, body: unknown, token?: string): Promise<T> {
  const response = await fetch(url, {
    method,
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json().catch(() => null);
  if (!response.ok) throw new Error(`${method} ${url}: ${response.status} ${JSON.stringify(answer)}`);
  return answer as T;
}

/** Signs a bot in by nickname (and machine identifier, for a seat's PC label) on the club at `clubUrl`. */
export async function signInBot(clubUrl: string, nickname: string, hardwareId?: string): Promise<Bot> {
  const api = `${clubUrl}/api`;
  const login = await call<{ token: string; guest: { id: string | number } }>(`${api}/auth/login`, "POST", {
    nickname,
    hardware_id: hardwareId ?? null,
  });
  const token: string = login.token;
  const sockets: Array<Socket | WebSocket> = [];
  let realtime: Socket | null = null;
  return {
    id: login.guest.id,
    nickname,
    token,
    goOnline: () =>
      new Promise((resolve, reject) => {
        const socket = io(clubUrl, {
          path: "/socket.io",
          transports: ["websocket"],
          forceNew: true,
          reconnection: false,
          auth: { token },
        });
        sockets.push(socket);
        realtime = socket;
        socket.once("connect", () => resolve());
        socket.once("connect_error", reject);
      }),
    realtime() {
      if (!realtime) throw new Error(nickname + " is not online");
      return realtime;
    },
    async joinVoice(room) {
      const granted = await call<{ url: string; token: string }>(`${api}/livekit/token`, "POST", { room }, token);
      const socket = new WebSocket(
        `${granted.url}/rtc?access_token=${encodeURIComponent(granted.token)}&auto_subscribe=1&sdk=js&protocol=16`,
      );
      sockets.push(socket);
      await new Promise((resolve, reject) => {
        socket.once("open", resolve);
        socket.once("error", reject);
      });
    },
    leaveVoice() {
      for (const socket of sockets) if (socket instanceof WebSocket) socket.close();
    },
    async post(fields) {
      const answer = await call<{ game_room?: { livekit_room?: string } }>(
        `${api}/lfg`,
        "POST",
        {
          map: "",
          team_size: 4,
          visibility: "my_vede",
          manual_close: false,
          password: null,
          description: null,
          ...fields,
        },
        token,
      );
      return answer.game_room?.livekit_room ?? "";
    },
    setStatus: (status) => call(`${api}/users/status`, "POST", { status }, token).then(() => undefined),
    grant: (room) => call(`${api}/livekit/token`, "POST", { room }, token).then(() => undefined),
    close() {
      for (const socket of sockets.splice(0)) {
        if (socket instanceof WebSocket) socket.close();
        else socket.disconnect();
      }
    },
  };
}
