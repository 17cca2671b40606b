import type { IncomingMessage, ServerResponse } from "node:http";
import { texts } from "./texts.ts";
import type { Body } from "./validate.ts";

/** An answer as a value: status and JSON body. */
export interface Reply {
  status: number;
  body: unknown;
}

export const reply = (status: number, body: unknown): Reply => ({ status, body });
export const refuse = (status: number, error: string): Reply => ({ status, body: { error } });

export interface ApiRequest {
  params: string[];
  query: URLSearchParams;
  body: Body;
  /** The bearer token of the Authorization header, if any. */
  bearer: string | undefined;
  /** The address the request came from: one club PC. */
  address: string;
}

export interface Route {
  method: "GET" | "POST" | "DELETE";
  /** Matched against the whole path; capture groups become `params`. */
  path: RegExp;
  handle: (request: ApiRequest) => Reply | Promise<Reply>;
}

const MAX_BODY_BYTES = 64 * 1024;

// Any origin may call: the client's app scheme and browser test pages alike.
const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, DELETE, OPTIONS",
  "Access-Control-Allow-Headers": "Authorization, Content-Type",
  "Access-Control-Max-Age": "600",
};

function send(res: ServerResponse, { status, body }: Reply): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    ...CORS,
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
  });
  res.end(text);
}

type BodyRead = { ok: true; body: Body } | { ok: false; reply: Reply };

function readBody(req: IncomingMessage): Promise<BodyRead> {
  const failed = (reply: Reply): BodyRead => ({ ok: false, reply });
  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    req.on("error", () => resolve(failed(refuse(400, texts.badJson))));
    req.on("end", () => {
      if (size > MAX_BODY_BYTES) return resolve(failed(refuse(413, texts.bodyTooLarge)));
      const text = Buffer.concat(chunks).toString("utf8").trim();
      if (text === "") return resolve({ ok: true, body: {} });
      try {
        const parsed: unknown = JSON.parse(text);
        // Beacons may arrive as text/plain: the body is read as JSON whatever its declared type.
        const isObject = typeof parsed === "object" && parsed !== null && !Array.isArray(parsed);
        resolve(isObject ? { ok: true, body: parsed as Body } : failed(refuse(400, texts.badJson)));
      } catch {
        resolve(failed(refuse(400, texts.badJson)));
      }
    });
  });
}

/** A request listener that answers the routes with JSON and CORS headers; `log` hears of every answer. */
export function jsonApi(routes: readonly Route[], log?: (line: string) => void) {
  return async (req: IncomingMessage, res: ServerResponse): Promise<void> => {
    const url = new URL(req.url ?? "/", "http://club.invalid");
    // Method, path and status only: queries, headers and bodies may carry tokens and passwords.
    if (log) res.once("finish", () => log(`[http] ${req.method} ${url.pathname} ${res.statusCode}`));
    if (req.method === "OPTIONS") {
      res.writeHead(204, CORS);
      res.end();
      return;
    }
    let params: string[] | undefined;
    const route = routes.find((r) => {
      if (r.method !== req.method) return false;
      const match = r.path.exec(url.pathname);
      params = match?.slice(1);
      return match !== null;
    });
    if (!route || !params) {
      req.resume();
      send(res, refuse(404, texts.notFound));
      return;
    }
    const read: BodyRead = req.method === "GET" ? { ok: true, body: {} } : await readBody(req);
    if (!read.ok) return send(res, read.reply);
    const body = read.body;
    const header = req.headers.authorization;
    const bearer = header?.startsWith("Bearer ") ? header.slice(7).trim() || undefined : undefined;
    try {
      send(
        res,
        await route.handle({ params, query: url.searchParams, body, bearer, address: req.socket.remoteAddress ?? "" }),
      );
    } catch (error) {
      console.error(`[http] ${req.method} ${url.pathname} failed: ${(error as Error).message}`);
      send(res, refuse(500, texts.internal));
    }
  };
}
