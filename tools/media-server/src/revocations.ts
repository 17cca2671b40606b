// Access tokens that stopped working for a room: a participant removed from it (a kick) cannot come back
// with the token it joined with, nor with any token issued before the removal.
import { createHash } from "node:crypto";
import type { AccessClaims } from "./token.ts";

/** Longer than any token the club server issues lives; older removals can only match expired tokens. */
const REMEMBERED_SECONDS = 24 * 60 * 60;

interface Removal {
  /** Second of the removal: tokens issued before it are refused. */
  at: number;
  /** Digests of the exact tokens that joined before the removal (issued in that same second, say). */
  tokens: Set<string>;
}

const digest = (token: string) => createHash("sha256").update(token).digest("hex");
const keyOf = (room: string, identity: string) => JSON.stringify([room, identity]);

export class Revocations {
  private readonly removals = new Map<string, Removal>();

  constructor(private readonly nowSeconds: () => number) {}

  /** The participant was removed from the room; `token` is the one it joined with. */
  revoke(room: string, identity: string, token: string): void {
    this.forgetOld();
    const key = keyOf(room, identity);
    const removal = this.removals.get(key) ?? { at: 0, tokens: new Set<string>() };
    removal.at = this.nowSeconds();
    removal.tokens.add(digest(token));
    this.removals.set(key, removal);
  }

  /** Why this token may not join its room any more, or undefined. */
  refusal(claims: AccessClaims, token: string): string | undefined {
    const removal = this.removals.get(keyOf(claims.video.room, claims.identity));
    if (!removal) return undefined;
    if (removal.tokens.has(digest(token)) || (claims.issuedAt !== undefined && claims.issuedAt < removal.at)) {
      return "participant was removed from this room";
    }
    return undefined;
  }

  private forgetOld(): void {
    const oldest = this.nowSeconds() - REMEMBERED_SECONDS;
    for (const [key, removal] of this.removals) if (removal.at < oldest) this.removals.delete(key);
  }
}
