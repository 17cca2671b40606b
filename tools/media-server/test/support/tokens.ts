// Access tokens for tests: real ones from livekit-server-sdk, odd ones signed by hand.
import { createHmac } from "node:crypto";
import { AccessToken, type VideoGrant } from "livekit-server-sdk";

export const API_KEY = "testkey";
export const API_SECRET = "test-secret-0123456789-0123456789-abcdef";

export async function joinToken(
  room: string,
  identity: string,
  grant: Partial<VideoGrant> = {},
  secret = API_SECRET,
): Promise<string> {
  const token = new AccessToken(API_KEY, secret, { identity, name: `${identity} name`, ttl: "10m" });
  token.addGrant({ room, roomJoin: true, ...grant });
  return token.toJwt();
}

export async function adminToken(room: string, roomAdmin = true): Promise<string> {
  const token = new AccessToken(API_KEY, API_SECRET, { ttl: "10m" });
  token.addGrant({ room, roomAdmin });
  return token.toJwt();
}

/** Signs any header and payload with HMAC-SHA256 (whatever the header claims). */
export function signRaw(header: object, payload: object, secret = API_SECRET): string {
  const encode = (value: object) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const body = `${encode(header)}.${encode(payload)}`;
  return `${body}.${createHmac("sha256", secret).update(body).digest("base64url")}`;
}
