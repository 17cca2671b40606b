import { readFileSync } from "node:fs";
import * as check from "./validate.ts";

/** Everything the club server can be told at start. */
export interface ClubServerOptions {
  host: string;
  port: number;
  /** LiveKit URL handed to clients; its http form reaches the room service. */
  mediaUrl: string;
  apiKey: string;
  apiSecret: string;
  clubName: string;
  /** How long a game room with fewer than 2 people waits before it closes. */
  gameRoomCountdownMs: number;
  /** How long an empty private room lives on. */
  privateRoomLifetimeMs: number;
  /** Machine identifier -> label of the club PC. */
  seats: Record<string, string>;
  /**
   * Machine identifier -> nickname of the guest bound to that PC from the start, as a club's server keeps
   * its bindings across restarts; the guests get ids 1, 2, ... in this order.
   */
  machines: Record<string, string>;
  /** Print one line per HTTP request (method, path, status). */
  requestLog: boolean;
}

export const DEV_API_KEY = "devkey";
export const DEV_API_SECRET = "veriv-dev-secret-change-me-0123456789";

export const defaultOptions: ClubServerOptions = {
  host: "127.0.0.1",
  port: 3003,
  mediaUrl: "ws://127.0.0.1:7880",
  apiKey: DEV_API_KEY,
  apiSecret: DEV_API_SECRET,
  clubName: "Velmora Club",
  gameRoomCountdownMs: 600_000,
  privateRoomLifetimeMs: 1_800_000,
  seats: {},
  machines: {},
  requestLog: false,
};

type Parsed = { ok: true; options: ClubServerOptions } | { ok: false; error: string };

/** Flag name -> environment variable that can stand in for it. */
const settings = {
  host: ["--host", "CLUB_HOST"],
  port: ["--port", "CLUB_PORT"],
  mediaUrl: ["--media-url", "MEDIA_URL"],
  apiKey: ["--api-key", "LIVEKIT_API_KEY"],
  apiSecret: ["--api-secret", "LIVEKIT_API_SECRET"],
  clubName: ["--club-name", "CLUB_NAME"],
  gameRoomCountdownMs: ["--game-room-countdown-ms", "GAME_ROOM_COUNTDOWN_MS"],
  privateRoomLifetimeMs: ["--private-room-lifetime-ms", "PRIVATE_ROOM_LIFETIME_MS"],
  seats: ["--seats", "CLUB_SEATS"],
  machines: ["--machines", "CLUB_MACHINES"],
  requestLog: ["--request-log", "CLUB_REQUEST_LOG"],
} as const;

type Key = keyof typeof settings;

export const usage = `Usage: npm start -- [options]
  --host ADDRESS                   bind address (default 127.0.0.1)        env CLUB_HOST
  --port N                         port, 0 = any free one (default 3003)   env CLUB_PORT
  --media-url URL                  LiveKit URL (default ws://127.0.0.1:7880) env MEDIA_URL
  --api-key KEY                    media API key (default devkey)          env LIVEKIT_API_KEY
  --api-secret SECRET              media API secret (development default) env LIVEKIT_API_SECRET
  --club-name NAME                 club name (default "Velmora Club")      env CLUB_NAME
  --game-room-countdown-ms N       game-room inactivity countdown (default 600000) env GAME_ROOM_COUNTDOWN_MS
  --private-room-lifetime-ms N     empty private-room lifetime (default 1800000)   env PRIVATE_ROOM_LIFETIME_MS
  --seats FILE                     JSON file {"<machine id>": "<PC label>"}        env CLUB_SEATS
  --machines FILE                  JSON file {"<machine id>": "<nickname>"}: PCs bound from the start  env CLUB_MACHINES
  --request-log on|off             one line per HTTP request (default off)         env CLUB_REQUEST_LOG`;

/** Reads flags (which win) and environment variables into options. */
export function parseOptions(
  argv: readonly string[],
  env: Readonly<Record<string, string | undefined>>,
  readText: (path: string) => string = (path) => readFileSync(path, "utf8"),
): Parsed {
  const raw = new Map<Key, string>();
  for (const key of Object.keys(settings) as Key[]) {
    const value = env[settings[key][1]];
    if (value !== undefined && value !== "") raw.set(key, value);
  }
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split(/=(.*)/s, 2);
    const key = (Object.keys(settings) as Key[]).find((k) => settings[k][0] === flag);
    if (!key) return { ok: false, error: `unknown option ${argv[i]}` };
    const value = inline ?? argv[++i];
    if (value === undefined) return { ok: false, error: `${flag} needs a value` };
    raw.set(key, value);
  }

  const options: ClubServerOptions = { ...defaultOptions, seats: {}, machines: {} };
  for (const [key, value] of raw) {
    switch (key) {
      case "port":
      case "gameRoomCountdownMs":
      case "privateRoomLifetimeMs": {
        const n = Number(value);
        const max = key === "port" ? 65535 : 2 ** 31 - 1;
        if (!/^\d+$/.test(value) || n > max)
          return { ok: false, error: `${settings[key][0]} must be a whole number up to ${max}` };
        if (key !== "port" && n === 0) return { ok: false, error: `${settings[key][0]} must be positive` };
        options[key] = n;
        break;
      }
      case "seats":
      case "machines": {
        const table = readMachineTable(value, key === "seats" ? "seat table" : "machine table", readText);
        if (typeof table === "string") return { ok: false, error: table };
        if (key === "machines") {
          const wrong = Object.entries(table).find(([, nickname]) => !check.nickname(nickname).ok);
          if (wrong)
            return { ok: false, error: `machine table ${value}: nickname of ${wrong[0]} must be 2 to 50 characters` };
        }
        options[key] = table;
        break;
      }
      case "requestLog":
        if (value !== "on" && value !== "off") return { ok: false, error: "--request-log must be on or off" };
        options.requestLog = value === "on";
        break;
      default:
        options[key] = value;
    }
  }
  if (!/^wss?:\/\/|^https?:\/\//.test(options.mediaUrl))
    return { ok: false, error: "--media-url must be a ws://, wss://, http:// or https:// URL" };
  return { ok: true, options };
}

/** A JSON object from machine identifiers to texts, or what is wrong with it. */
function readMachineTable(
  path: string,
  what: string,
  readText: (path: string) => string,
): Record<string, string> | string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(readText(path));
  } catch (error) {
    return `cannot read ${what} ${path}: ${(error as Error).message}`;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed))
    return `${what} ${path} must be a JSON object`;
  const table: Record<string, string> = {};
  for (const [machineId, text] of Object.entries(parsed)) {
    if (!check.hardwareId(machineId, false).ok) return `${what} ${path}: ${machineId} is no machine identifier`;
    if (typeof text !== "string") return `${what} ${path}: the value of ${machineId} must be text`;
    table[machineId] = text;
  }
  return table;
}
