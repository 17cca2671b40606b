import type { Endpoint } from "../endpoint";
import type { Timers } from "../timers";
import { noServer, type Http, type Reply, type RequestOptions } from "./http";

export interface ApiContext {
  http: Http;
  endpoint: Endpoint;
  timers: Timers;
}

/** Sends a request to a catalogue path under the API base, read at the moment of sending. */
export function callApi(ctx: ApiContext, method: string, path: string, options?: RequestOptions): Promise<Reply> {
  const apiBase = ctx.endpoint.getApiBase();
  if (apiBase === null) return Promise.resolve(noServer());
  return ctx.http.request(method, apiBase + path, options);
}
