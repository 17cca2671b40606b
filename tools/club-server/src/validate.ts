import { texts } from "./texts.ts";

/** Outcome of checking one piece of outside input. */
export type Checked<T> = { ok: true; value: T } | { ok: false; error: string };

const ok = <T>(value: T): Checked<T> => ({ ok: true, value });
const fail = <T>(error: string): Checked<T> => ({ ok: false, error });

export const STATUSES = ["online", "idle", "dnd", "invisible"] as const;
export type Status = (typeof STATUSES)[number];
export const VISIBILITIES = ["my_vede", "all_clubs", "everyone"] as const;
export type Visibility = (typeof VISIBILITIES)[number];
export const SCOPES = ["my_vede", "all_clubs", "all"] as const;
export type Scope = (typeof SCOPES)[number];

/** Room names, identities and machine ids: letters, digits, hyphens, underscores. */
const NAME = /^[A-Za-z0-9_-]+$/;

export type Body = Record<string, unknown>;

export function nickname(value: unknown): Checked<string> {
  if (typeof value !== "string" || value.trim() === "") return fail(texts.nicknameEmpty);
  const trimmed = value.trim();
  if ([...trimmed].length < 2) return fail(texts.nicknameShort);
  if ([...trimmed].length > 50) return fail(texts.nicknameLong);
  return ok(trimmed);
}

export function hardwareId(value: unknown, optional: boolean): Checked<string | null> {
  if (optional && (value === null || value === undefined)) return ok(null);
  if (typeof value !== "string" || value.length > 128 || !NAME.test(value)) return fail(texts.hardwareIdInvalid);
  return ok(value);
}

export function status(value: unknown): Checked<Status> {
  return STATUSES.includes(value as Status) ? ok(value as Status) : fail(texts.statusInvalid);
}

export function roomName(value: unknown): Checked<string> {
  if (typeof value !== "string" || value.length > 128 || !NAME.test(value)) return fail(texts.roomInvalid);
  return ok(value);
}

export function identity(value: unknown): Checked<string> {
  if (typeof value !== "string" || value.length > 128 || !NAME.test(value)) return fail(texts.identityInvalid);
  return ok(value);
}

/** Positive integer ids taken from a path. */
export function pathId(value: string): Checked<number> {
  return /^[1-9]\d{0,9}$/.test(value) ? ok(Number(value)) : fail(texts.idInvalid);
}

export function scope(value: string | null): Checked<Scope> {
  if (value === null || value === "") return ok("my_vede");
  return SCOPES.includes(value as Scope) ? ok(value as Scope) : fail(texts.scopeInvalid);
}

/** A password that may be absent: null, undefined and "" all mean none. */
export function optionalPassword(value: unknown): Checked<string | null> {
  if (value === null || value === undefined || value === "") return ok(null);
  if (typeof value !== "string" || [...value].length > 20) return fail(texts.passwordInvalid);
  return ok(value);
}

export interface NewPost {
  game: string;
  map: string;
  team_size: number;
  description: string | null;
  visibility: Visibility;
  manual_close: boolean;
  password: string | null;
}

export function newPost(body: Body): Checked<NewPost> {
  const game = typeof body.game === "string" ? body.game.trim() : "";
  if (game === "") return fail(texts.gameInvalid);
  if ([...game].length > 50) return fail(texts.gameLong);
  const map = body.map ?? "";
  if (typeof map !== "string" || [...map].length > 50) return fail(texts.mapInvalid);
  const teamSize = body.team_size ?? 10;
  if (typeof teamSize !== "number" || !Number.isInteger(teamSize) || teamSize < 2 || teamSize > 10)
    return fail(texts.teamSizeInvalid);
  const description = body.description ?? null;
  if (description !== null && (typeof description !== "string" || [...description].length > 200))
    return fail(texts.descriptionInvalid);
  const visibility = body.visibility ?? "my_vede";
  if (!VISIBILITIES.includes(visibility as Visibility)) return fail(texts.visibilityInvalid);
  const manualClose = body.manual_close ?? false;
  if (typeof manualClose !== "boolean") return fail(texts.manualCloseInvalid);
  const password = optionalPassword(body.password);
  if (!password.ok) return fail(password.error);
  return ok({
    game,
    map: map.trim(),
    team_size: teamSize,
    description,
    visibility: visibility as Visibility,
    manual_close: manualClose,
    password: password.value,
  });
}
