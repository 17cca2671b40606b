// The club's other members as bots: signed in over HTTP, online on the realtime channel where asked.
import { createRequire } from "node:module";
import { join } from "node:path";
import type { Socket } from "socket.io-client";
import { clubApi } from "../lib/club-api";
import { CLUB } from "./settings";

// Node's own build of the client package's socket.io-client: imported from a module below the entry, vite-node
// would bundle its browser build, which has no WebSocket in Node 20.
const { io } = createRequire(join(__dirname, "../../client/package.json"))(
  "socket.io-client",
) as typeof import("socket.io-client");

export interface Bot {
  id: number;
  nickname: string;
  token: string;
  socket?: Socket;
}

/** The benchmark's club server's API. */
export const api = (path: string, body: object, token?: string) => clubApi(CLUB, path, body, token);

export async function signInBot(nickname: string, online: boolean): Promise<Bot> {
  const { token, guest } = await api("/auth/login", { nickname });
  const bot: Bot = { id: guest.id, nickname, token };
  if (online) {
    bot.socket = io(`http://${CLUB}:3003`, { path: "/socket.io", transports: ["websocket"], auth: { token } });
    await new Promise<void>((resolve, reject) => {
      bot.socket!.once("connect", () => resolve());
      bot.socket!.once("connect_error", reject);
    });
  }
  return bot;
}
