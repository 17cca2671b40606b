import { noticeText } from "../displayText";
import { realTimers, type Timers } from "../timers";

/**
 * What came back from one request. A refusal (an answer with a non-success status) is told apart from
 * a network failure, an abort by our own timer and an answer whose body is not JSON.
 */
export type Reply =
  | { kind: "answer"; ok: boolean; status: number; data: Record<string, unknown> }
  | { kind: "unreadable"; ok: boolean; status: number; error: Error }
  | { kind: "network"; error: Error }
  | { kind: "timeout"; error: Error };

export interface RequestOptions {
  /** Bearer token; sent only when given. */
  token?: string | null;
  /** JSON body; Content-Type is sent only with a body. */
  json?: unknown;
  /** Overall limit, body included; every request has one. */
  timeoutMs?: number;
  /** Reading stops past this many bytes and the answer counts as unreadable; `MAX_ANSWER_BYTES` unless told. */
  maxBodyBytes?: number;
  /** Cancels the request, e.g. when the session or room it belongs to has ended. */
  signal?: AbortSignal;
}

export type FetchLike = (url: string, init: RequestInit) => Promise<Response>;

export interface Http {
  request(method: string, url: string, options?: RequestOptions): Promise<Reply>;
}

export const NO_SERVER = "No server configured";
/** The limit of requests that have none of their own: a club server on the LAN answers well within it. */
export const DEFAULT_TIMEOUT_MS = 10000;
/** The largest answer read: far above any list a club server sends, far below what would stall the page. */
export const MAX_ANSWER_BYTES = 2 * 1024 * 1024;

const asError = (cause: unknown) => (cause instanceof Error ? cause : new Error(String(cause)));

class TooLong extends Error {}

/** The body as text, read no further than `maxBytes`. */
async function readText(response: Response, maxBytes: number): Promise<string> {
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      void reader.cancel().catch(() => undefined);
      throw new TooLong(`Answer longer than ${maxBytes} bytes`);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return new TextDecoder().decode(bytes);
}

export function createHttp(fetchFn: FetchLike = (url, init) => fetch(url, init), timers: Timers = realTimers): Http {
  return {
    async request(
      method,
      url,
      { token, json, timeoutMs = DEFAULT_TIMEOUT_MS, maxBodyBytes = MAX_ANSWER_BYTES, signal } = {},
    ) {
      const headers: Record<string, string> = {};
      if (token) headers.Authorization = "Bearer " + token;
      if (json !== undefined) headers["Content-Type"] = "application/json";
      if (signal?.aborted) return cancelled();
      const controller = new AbortController();
      let timedOut = false;
      // The limit covers the body too: a server may send the head and then stall.
      const timer = timers.setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, timeoutMs);
      const cancel = () => controller.abort();
      signal?.addEventListener("abort", cancel);
      const failure = (cause: unknown): Reply => {
        if (timedOut) return { kind: "timeout", error: new Error(`Request timed out after ${timeoutMs} ms`) };
        if (signal?.aborted) return cancelled();
        return { kind: "network", error: asError(cause) };
      };

      try {
        let response: Response;
        try {
          response = await fetchFn(url, {
            method,
            headers,
            body: json === undefined ? undefined : JSON.stringify(json),
            signal: controller.signal,
          });
        } catch (cause) {
          return failure(cause);
        }

        let text: string;
        try {
          text = await readText(response, maxBodyBytes);
        } catch (cause) {
          if (timedOut || signal?.aborted) return failure(cause);
          if (cause instanceof TooLong) console.log(`[Vede] Answer longer than ${maxBodyBytes} bytes, not read:`, url);
          return { kind: "unreadable", ok: response.ok, status: response.status, error: asError(cause) };
        }
        try {
          const data: unknown = JSON.parse(text);
          if (data === null || typeof data !== "object") throw new Error("Answer is not a JSON object");
          return { kind: "answer", ok: response.ok, status: response.status, data: data as Record<string, unknown> };
        } catch (cause) {
          return { kind: "unreadable", ok: response.ok, status: response.status, error: asError(cause) };
        }
      } finally {
        timers.clearTimeout(timer);
        signal?.removeEventListener("abort", cancel);
      }
    },
  };
}

export const CANCELLED = "Request cancelled";

/** What a request answers once whatever it belonged to has ended; nobody reads it. */
const cancelled = (): Reply => ({ kind: "network", error: new Error(CANCELLED) });

/** Status-only view of a reply: the answer arrived and said yes. */
export const isSuccess = (reply: Reply): boolean =>
  (reply.kind === "answer" || reply.kind === "unreadable") && reply.ok;

export const errorText = (reply: Reply): string | undefined => {
  if (reply.kind !== "answer") return undefined;
  const error = reply.data.error;
  return typeof error === "string" ? error : undefined;
};

/** The answer's `error` as the player is shown it: unchanged in its words, safe and of a sane length. */
export const shownErrorText = (reply: Reply): string | undefined => {
  const text = errorText(reply);
  return text === undefined ? undefined : noticeText(text) || undefined;
};

/**
 * Why a request whose answer is not read failed, as an error to log: no answer at all, or a refusal
 * (its `error` text, else its status). Null for a success status.
 */
export function failureOf(reply: Reply): Error | null {
  if (reply.kind === "network" || reply.kind === "timeout") return reply.error;
  if (reply.ok) return null;
  return new Error(errorText(reply) ?? `Status ${reply.status}`);
}

export const noServer = (): Reply => ({ kind: "network", error: new Error(NO_SERVER) });
