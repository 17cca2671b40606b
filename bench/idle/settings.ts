// The idle benchmark's settings: what the environment chooses, the measuring times, the test sounds, and the
// loopback addresses of its own.
import { chosenEngines, engines } from "../../tests/host-e2e/lib/host.mjs";

/** Rounds: each program's pass through the states, then Mumble's; one measurement of each state and focus a pass. */
export const RUNS = Number(process.env.RUNS ?? 3);
/** THREADS=1 also prints the busiest threads of each measurement (to find what keeps a state busy). */
export const THREADS = process.env.THREADS === "1";
/** PROCESSES=1 also prints the PSS of each process of the tree after each measurement (where memory goes). */
export const PROCESSES = process.env.PROCESSES === "1";
/** ONLY=a,b measures only the states whose name holds one of the texts; the others are passed through. */
export const ONLY = process.env.ONLY?.split(",");
/** ENGINES="6.4 6.8" measures this tree's program on each engine in turn (Qt 6.8 in the Debian 13 root). */
export const ENGINES = chosenEngines() as (keyof typeof engines)[];
/**
 * PROGRAMS="before=/path/to/program,main=/path/to/other" measures these builds instead (an A/B of commits):
 * each drives the same states, and a state whose setting a build does not have is left out for it. A build
 * for Qt 6.8 names the root it runs in after an "@" (label=path@root), and the run goes on under
 * `scripts/debian13.sh mounts`.
 */
export const PROGRAMS = (process.env.PROGRAMS ?? "").split(",").filter(Boolean);
/** FOCUS=game measures only while the plain window has the focus (the sound table's figures), in half the time. */
export const FOCUSES = process.env.FOCUS === "game" ? [false] : [true, false];
/** SOUND=fake: the engine's fake capture device and no sound server, for machines without PulseAudio. */
export const FAKE_SOUND = process.env.SOUND === "fake";
/** MUMBLE=0 leaves the reference out. */
export const MUMBLE = process.env.MUMBLE !== "0";
export const SETTLE_MS = 3000;
export const MEASURE_MS = 10000;
export const POSTS = 20;
// Addresses of its own on loopback, apart from the test suites'.
export const CLUB = "127.0.16.20";
export const STATIC = "127.0.16.21";
export const DEBUG = "127.0.16.22:9340";
export const MURMUR = "127.0.16.23";
export const CLUB_NAME = "Клуб Тишина";
/** The guests who write the board's posts. */
export const AUTHOR = "Автор";
/** The speech-like microphone of the speaking states: syllables of a gliding voice, 60 s before it repeats. */
export const SPEECH_SECONDS = 60;
/** The microphone of a quiet room with a PC's fan in it: low noise, 20 s before it repeats. */
export const FAN_SECONDS = 20;
/** The fan's level at the microphone, RMS in dB of full scale: a quiet club room, far below a voice. */
export const FAN_DB = -50;
export const SLOW = { timeout: 30000 };

/** Whether ONLY asks for the state `name`. */
export const wanted = (name: string) => !ONLY || ONLY.some((text) => name.includes(text));
