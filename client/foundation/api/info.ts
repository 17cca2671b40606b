import { API_PORT } from "../endpoint";
import type { Http, Reply } from "./http";

export const PROBE_TIMEOUT_MS = 2000;
/** A scan probes up to 50 addresses at once; an answer this long is no club server's. */
export const PROBE_MAX_BODY_BYTES = 4096;

/** GET /info at the server root of one address: the discovery probe. */
export const requestInfo = (http: Http, address: string): Promise<Reply> =>
  http.request("GET", `http://${address}:${API_PORT}/info`, {
    timeoutMs: PROBE_TIMEOUT_MS,
    maxBodyBytes: PROBE_MAX_BODY_BYTES,
  });
