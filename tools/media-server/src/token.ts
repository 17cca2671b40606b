// Verification of LiveKit access tokens (HS256 JWT signed with the API secret).
import { createHmac, timingSafeEqual } from "node:crypto";

/** Clock difference tolerated between the token's issuer and this server. */
export const CLOCK_LEEWAY_SECONDS = 10;

export interface VideoGrant {
  room: string;
  roomJoin: boolean;
  roomAdmin: boolean;
  roomList: boolean;
  canPublish: boolean;
  canSubscribe: boolean;
  canPublishData: boolean;
}

export interface AccessClaims {
  apiKey: string;
  identity: string;
  name: string;
  video: VideoGrant;
  /** The token's `iat`, when it has one. */
  issuedAt?: number;
}

export type TokenResult = { ok: true; claims: AccessClaims } | { ok: false; error: string };

/** Returns the secret of an API key, or undefined for an unknown key. */
export type SecretLookup = (apiKey: string) => string | undefined;

function decodeJson(part: string): unknown {
  try {
    return JSON.parse(Buffer.from(part, "base64url").toString("utf8"));
  } catch {
    return undefined;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Missing publish/subscribe rights mean granted; data publishing follows publishing. */
function readVideoGrant(raw: unknown): VideoGrant {
  const video = isRecord(raw) ? raw : {};
  const flag = (name: string, fallback: boolean) =>
    typeof video[name] === "boolean" ? (video[name] as boolean) : fallback;
  const canPublish = flag("canPublish", true);
  return {
    room: typeof video.room === "string" ? video.room : "",
    roomJoin: flag("roomJoin", false),
    roomAdmin: flag("roomAdmin", false),
    roomList: flag("roomList", false),
    canPublish,
    canSubscribe: flag("canSubscribe", true),
    canPublishData: flag("canPublishData", canPublish),
  };
}

export function verifyToken(token: string, secretOf: SecretLookup, nowSeconds: number): TokenResult {
  const parts = token.split(".");
  if (parts.length !== 3) return { ok: false, error: "malformed token" };
  const [headerPart, payloadPart, signaturePart] = parts;
  const header = decodeJson(headerPart);
  const payload = decodeJson(payloadPart);
  if (!isRecord(header) || !isRecord(payload)) return { ok: false, error: "malformed token" };
  if (header.alg !== "HS256") return { ok: false, error: "unsupported token algorithm" };
  if (typeof payload.iss !== "string") return { ok: false, error: "token has no issuer" };
  const secret = secretOf(payload.iss);
  if (secret === undefined) return { ok: false, error: "unknown API key" };

  const expected = createHmac("sha256", secret).update(`${headerPart}.${payloadPart}`).digest();
  const given = Buffer.from(signaturePart, "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
    return { ok: false, error: "invalid token signature" };
  }
  if (typeof payload.exp !== "number") return { ok: false, error: "token has no expiry" };
  if (payload.exp + CLOCK_LEEWAY_SECONDS < nowSeconds) return { ok: false, error: "token has expired" };
  if (typeof payload.nbf === "number" && payload.nbf - CLOCK_LEEWAY_SECONDS > nowSeconds) {
    return { ok: false, error: "token is not valid yet" };
  }
  return {
    ok: true,
    claims: {
      apiKey: payload.iss,
      identity: typeof payload.sub === "string" ? payload.sub : "",
      name: typeof payload.name === "string" ? payload.name : "",
      video: readVideoGrant(payload.video),
      ...(typeof payload.iat === "number" ? { issuedAt: payload.iat } : {}),
    },
  };
}

/** A room connection needs a room join right for a named room and an identity. */
export function checkJoinGrant(claims: AccessClaims): string | undefined {
  if (!claims.identity) return "token has no identity";
  if (!claims.video.roomJoin) return "token grants no room join";
  if (!claims.video.room) return "token names no room";
  return undefined;
}

/** Room administration needs the admin right for exactly that room. */
export function checkAdminGrant(claims: AccessClaims, room: string): string | undefined {
  if (!claims.video.roomAdmin) return "token grants no room administration";
  if (claims.video.room !== room) return "token is for another room";
  return undefined;
}
