// The media server: HTTP (validation, RoomService) and signalling WebSockets on one port.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import { isIPv4 } from "node:net";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import { MAX_SIGNAL_FRAME_BYTES, resolveOptions, type MediaServerOptions } from "./config.ts";
import { decodeJoinRequest, type DecodedJoinRequest } from "./joinRequest.ts";
import { Participant } from "./participant.ts";
import { Revocations } from "./revocations.ts";
import { RoomRegistry } from "./room.ts";
import { checkJoinGrant, verifyToken, type AccessClaims, type SecretLookup } from "./token.ts";
import { TWIRP_PREFIX, handleTwirp } from "./twirp.ts";

export type { MediaServerOptions } from "./config.ts";

export interface MediaServer {
  /** ws:// URL for LiveKit clients. */
  url: string;
  port: number;
  close(): Promise<void>;
}

const MAX_TWIRP_BODY = 64 * 1024;
export { MAX_SIGNAL_FRAME_BYTES } from "./config.ts";

type Admission = { ok: true; claims: AccessClaims } | { ok: false; error: string };

/** The signalling paths: "/rtc" with two peer connections, "/rtc/v1" with one and a join request. */
const SIGNAL_PATHS = ["/rtc", "/rtc/v1"];

export async function startMediaServer(partial: Partial<MediaServerOptions> = {}): Promise<MediaServer> {
  const options = resolveOptions(partial);
  if (!isIPv4(options.iceAddress) || options.iceAddress === "0.0.0.0") {
    throw new Error(`ICE needs one concrete IPv4 address, got "${options.iceAddress}" (set iceAddress)`);
  }
  const secretOf: SecretLookup = (key) => (key === options.apiKey ? options.apiSecret : undefined);
  const nowSeconds = () => Math.floor(Date.now() / 1000);
  const rooms = new RoomRegistry();
  const sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_SIGNAL_FRAME_BYTES });
  const revocations = new Revocations(nowSeconds);
  /** The room and token each participant joined with, for revoking it when the participant is removed. */
  const joinedWith = new WeakMap<Participant, { room: string; token: string }>();

  const admit = (url: URL): Admission => {
    const token = url.searchParams.get("access_token");
    if (!token) return { ok: false, error: "missing access token" };
    const verified = verifyToken(token, secretOf, nowSeconds());
    if (!verified.ok) return verified;
    const refused = checkJoinGrant(verified.claims) ?? revocations.refusal(verified.claims, token);
    return refused ? { ok: false, error: refused } : verified;
  };
  /** The join request of the single-connection path, or none on the other. */
  const joinRequestOf = (path: string, query: URLSearchParams): DecodedJoinRequest | undefined =>
    path === "/rtc/v1" ? decodeJoinRequest(query.get("join_request")) : undefined;
  const removed = (participant: Participant) => {
    const joined = joinedWith.get(participant);
    if (joined) revocations.revoke(joined.room, participant.identity, joined.token);
  };

  const http = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://localhost");
    const validated = url.pathname.endsWith("/validate") ? url.pathname.slice(0, -"/validate".length) : "";
    if (req.method === "GET" && SIGNAL_PATHS.includes(validated)) {
      const admission = admit(url);
      const joinRequest = joinRequestOf(validated, url.searchParams);
      if (!admission.ok) sendText(res, 401, admission.error);
      else if (joinRequest && !joinRequest.ok) sendText(res, 400, joinRequest.error);
      else sendText(res, 200, "success");
    } else if (req.method === "POST" && url.pathname.startsWith(TWIRP_PREFIX)) {
      readBody(req, MAX_TWIRP_BODY)
        .then((body) => {
          const method = url.pathname.slice(TWIRP_PREFIX.length);
          const reply = handleTwirp({ rooms, secretOf, nowSeconds, removed }, method, req.headers.authorization, body);
          options.log(`RoomService ${method}: ${reply.status}`);
          if ("text" in reply) return sendText(res, reply.status, reply.text);
          res.writeHead(reply.status, { "Content-Type": "application/json" });
          res.end(JSON.stringify(reply.body));
        })
        .catch(() => sendText(res, 413, "request too large"));
    } else {
      sendText(res, 404, "not found");
    }
  });

  http.on("upgrade", (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    const url = new URL(req.url ?? "/", "http://localhost");
    if (!SIGNAL_PATHS.includes(url.pathname)) return refuseUpgrade(socket, 404, "not found");
    const admission = admit(url);
    if (!admission.ok) return refuseUpgrade(socket, 401, admission.error);
    const joinRequest = joinRequestOf(url.pathname, url.searchParams);
    if (joinRequest && !joinRequest.ok) return refuseUpgrade(socket, 400, joinRequest.error);
    sockets.handleUpgrade(req, socket, head, (ws) => {
      const { claims } = admission;
      const participant = new Participant(
        claims,
        rooms.open(claims.video.room),
        wrapSocket(ws),
        options.iceAddress,
        options.log,
        joinRequest?.request,
      );
      joinedWith.set(participant, { room: claims.video.room, token: url.searchParams.get("access_token")! });
      options.log(`[${claims.video.room}] ${claims.identity} joined`);
      ws.on("message", (data, isBinary) => {
        if (isBinary) void participant.receive(toBytes(data));
      });
      ws.on("error", (error) =>
        options.log(`[${claims.video.room}] ${claims.identity} socket error: ${error.message}`),
      );
      ws.on("close", () => {
        participant.end();
        options.log(`[${claims.video.room}] ${claims.identity} left`);
      });
      participant.join();
    });
  });

  await new Promise<void>((resolve, reject) => {
    http.once("error", reject);
    http.listen(options.port, options.host, () => resolve());
  });
  const address = http.address();
  const port = typeof address === "object" && address ? address.port : options.port;

  return {
    url: `ws://${options.host}:${port}`,
    port,
    close: async () => {
      rooms.closeAll();
      for (const client of sockets.clients) client.terminate();
      http.closeAllConnections();
      await new Promise<void>((resolve) => http.close(() => resolve()));
    },
  };
}

function wrapSocket(ws: WebSocket) {
  return {
    send: (bytes: Uint8Array) => {
      if (ws.readyState === ws.OPEN) ws.send(bytes);
    },
    close: () => ws.close(),
  };
}

function toBytes(data: Buffer | ArrayBuffer | Buffer[]): Uint8Array {
  if (Array.isArray(data)) return Buffer.concat(data);
  return data instanceof ArrayBuffer ? new Uint8Array(data) : data;
}

/** Browser clients read these answers with fetch from another origin. */
function sendText(res: ServerResponse, status: number, text: string): void {
  res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "Access-Control-Allow-Origin": "*" });
  res.end(text);
}

function refuseUpgrade(socket: Duplex, status: number, text: string): void {
  const reason = { 400: "Bad Request", 401: "Unauthorized" }[status] ?? "Not Found";
  socket.end(
    `HTTP/1.1 ${status} ${reason}\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`,
  );
}

function readBody(req: IncomingMessage, limit: number): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        reject(new Error("too large"));
        req.destroy();
      } else chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}
