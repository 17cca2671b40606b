import { API_PORT } from "../endpoint";
import type { Http, Reply } from "./http";

export const PROBE_TIMEOUT_MS = 2000;

/** GET /info at the server root of one address: the discovery probe. */
export const requestInfo = (http: Http, address: string): Promise<Reply> =>
  http.request("GET", `http://${address}:${API_PORT}/info`, { timeoutMs: PROBE_TIMEOUT_MS });
