import { randomBytes, scrypt, timingSafeEqual, createHash } from "node:crypto";

/** A fresh session token: 32 random bytes, URL-safe. */
export function newSessionToken(): string {
  return randomBytes(32).toString("base64url");
}

/** Sessions are kept by digest so a dump of the state holds no usable token. */
export function tokenDigest(token: string): string {
  return createHash("sha256").update(token).digest("base64url");
}

function derive(password: string, salt: Buffer): Promise<Buffer> {
  return new Promise((resolve, reject) =>
    scrypt(password.normalize("NFC"), salt, 32, (error, key) => (error ? reject(error) : resolve(key))),
  );
}

/** "scrypt$<salt>$<key>", salt random per password. */
export async function hashPassword(password: string): Promise<string> {
  const salt = randomBytes(16);
  const key = await derive(password, salt);
  return `scrypt$${salt.toString("base64url")}$${key.toString("base64url")}`;
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  const [scheme, salt, key] = stored.split("$");
  if (scheme !== "scrypt" || !salt || !key) return false;
  const expected = Buffer.from(key, "base64url");
  const actual = await derive(password, Buffer.from(salt, "base64url"));
  return actual.length === expected.length && timingSafeEqual(actual, expected);
}
