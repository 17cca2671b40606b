// The club benchmark's settings: what the environment chooses, the club's size and the measuring windows, and
// the loopback addresses of its own.
import type { MediaServerKind } from "../../client/e2e/voiceServers";
import { chosenEngines, engines } from "../../tests/host-e2e/lib/host.mjs";
import type { SoundServer as SoundServerOf } from "../../tests/host-e2e/lib/soundServer.mjs";

export const RUNS = Number(process.env.RUNS ?? 3);
export const SIZES = (process.env.SIZES ?? "2,4,8,12,16").split(",").map(Number);
export const SERVERS = (process.env.SERVERS ?? "ours,livekit").split(",") as MediaServerKind[];
export const PARTS = (process.env.PARTS ?? "room,state").split(",");
export type Engine = keyof typeof engines;
export const ENGINES = chosenEngines() as Engine[];
/** Without its recorders: their streams would be the sound server's to serve too, and it is measured. */
export type SoundServer = SoundServerOf<false>;
/** Measuring windows per state and run. */
export const WINDOWS = 2;
export const SETTLE_MS = 5000;
export const MEASURE_MS = 10000;
// Addresses of its own on loopback, apart from the suites' and the other benchmarks'.
export const CLUB = "127.0.17.10";
export const STATIC = "127.0.17.11";
export const FLOOR_STATIC = "127.0.17.13";
export const DEBUG = "127.0.17.12:9345";
export const CLUB_NAME = "Клуб Полный";
export const LISTENER = "Слушатель";
export const SLOW = { timeout: 60000 };
export const log = (line: string) => process.env.VERBOSE === "1" && console.error(line);
/** The club-state part: members online (the program among them), rooms with people, posts, events per burst. */
export const MEMBERS = 60;
export const ROOMS = 30;
export const POSTS = 200;
export const BURST = 1000;
export const BURSTS = 3;

/** Who listens in the room: the program, or the engine's floor (FLOOR). */
export type ListenerKind = "program" | "floor";
export const LISTENERS: ListenerKind[] = process.env.FLOOR === "0" ? ["program"] : ["program", "floor"];
