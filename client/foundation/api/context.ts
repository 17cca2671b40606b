import type { Endpoint } from "../endpoint";
import type { Timers } from "../timers";
import { noServer, type Http, type Reply, type RequestOptions } from "./http";

export interface ApiContext {
  http: Http;
  endpoint: Endpoint;
  timers: Timers;
  /** The signal of the session now running: requests that carry its token end with it. */
  sessionSignal?: () => AbortSignal | undefined;
  /** An authenticated request was refused with 401: the session may be gone on the server. */
  onUnauthorized?: (token: string) => void;
}

export interface ApiOptions extends Omit<RequestOptions, "signal"> {
  /** Cancels the request; null sends it even after its session has ended (the sign-out notice). */
  signal?: AbortSignal | null;
}

/** Sends a request to a catalogue path under the API base, read at the moment of sending. */
export async function callApi(ctx: ApiContext, method: string, path: string, options: ApiOptions = {}): Promise<Reply> {
  const apiBase = ctx.endpoint.getApiBase();
  if (apiBase === null) return noServer();
  const { signal, ...rest } = options;
  const token = options.token;
  const reply = await ctx.http.request(method, apiBase + path, {
    ...rest,
    signal: signal === null ? undefined : (signal ?? (token ? ctx.sessionSignal?.() : undefined)),
  });
  if (token && (reply.kind === "answer" || reply.kind === "unreadable") && reply.status === 401)
    ctx.onUnauthorized?.(token);
  return reply;
}
