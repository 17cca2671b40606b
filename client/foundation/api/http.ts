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
  /** Abort after this many milliseconds unless the answer's head has arrived. */
  timeoutMs?: number;
}

export type FetchLike = (url: string, init: RequestInit) => Promise<Response>;

export interface Http {
  request(method: string, url: string, options?: RequestOptions): Promise<Reply>;
}

export const NO_SERVER = "No server configured";

export function createHttp(fetchFn: FetchLike = (url, init) => fetch(url, init), timers: Timers = realTimers): Http {
  return {
    async request(method, url, { token, json, timeoutMs } = {}) {
      const headers: Record<string, string> = {};
      if (token) headers.Authorization = "Bearer " + token;
      if (json !== undefined) headers["Content-Type"] = "application/json";
      const controller = new AbortController();
      let timedOut = false;
      const timer =
        timeoutMs === undefined
          ? undefined
          : timers.setTimeout(() => {
              timedOut = true;
              controller.abort();
            }, timeoutMs);

      let response: Response;
      try {
        response = await fetchFn(url, {
          method,
          headers,
          body: json === undefined ? undefined : JSON.stringify(json),
          signal: controller.signal,
        });
      } catch (cause) {
        const error = cause instanceof Error ? cause : new Error(String(cause));
        if (timedOut) return { kind: "timeout", error: new Error(`Request timed out after ${timeoutMs} ms`) };
        return { kind: "network", error };
      } finally {
        if (timer !== undefined) timers.clearTimeout(timer);
      }

      try {
        const text = await response.text();
        const data: unknown = JSON.parse(text);
        if (data === null || typeof data !== "object") throw new Error("Answer is not a JSON object");
        return { kind: "answer", ok: response.ok, status: response.status, data: data as Record<string, unknown> };
      } catch (cause) {
        const error = cause instanceof Error ? cause : new Error(String(cause));
        return { kind: "unreadable", ok: response.ok, status: response.status, error };
      }
    },
  };
}

/** Status-only view of a reply: the answer arrived and said yes. */
export const isSuccess = (reply: Reply): boolean =>
  (reply.kind === "answer" || reply.kind === "unreadable") && reply.ok;

export const errorText = (reply: Reply): string | undefined => {
  if (reply.kind !== "answer") return undefined;
  const error = reply.data.error;
  return typeof error === "string" ? error : undefined;
};

export const noServer = (): Reply => ({ kind: "network", error: new Error(NO_SERVER) });
