import { callApi, type ApiContext, type ApiOptions } from "./context";
import type { Reply } from "./http";

/**
 * One path segment built from a value that came from outside (a server answer, another player's post):
 * percent-encoded so it cannot add segments or a query. "." and ".." would still be resolved as dot
 * segments by the URL parser, encoded or not, so they and the empty text answer null.
 */
export function pathSegment(value: string | number): string | null {
  const text = String(value);
  if (text === "" || text === "." || text === "..") return null;
  return encodeURIComponent(text);
}

/** The reply of a request that was not sent because a path parameter cannot be one segment. */
export const invalidPathParameter = (value: string | number): Reply => ({
  kind: "network",
  error: new Error("Invalid path parameter: " + JSON.stringify(String(value))),
});

/** Sends a request whose path holds one outside value as a single segment; a value that cannot be one is not sent. */
export function callWithSegment(
  ctx: ApiContext,
  method: string,
  value: string | number,
  path: (segment: string) => string,
  options?: ApiOptions,
): Promise<Reply> {
  const segment = pathSegment(value);
  if (segment === null) return Promise.resolve(invalidPathParameter(value));
  return callApi(ctx, method, path(segment), options);
}
