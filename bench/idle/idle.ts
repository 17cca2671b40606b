// Idle cost of the real program by state: CPU of its process tree (% of one core) and PSS, with its window
// focused and with another window focused (a plain X window stands in for a game). The development club and
// media servers run on loopback; the harness provisions the program, signs in and drives it through the web
// engine's remote debugging port on loopback.
// The second player of the voice room is the client in Debian's Chromium, not a second copy of the program:
// a copy would share the program's libraries and so halve their part of the measured PSS.
// The program's sound goes through a private PulseAudio daemon (SOUND=fake: the engine's fake devices
// instead, with no sound server), whose CPU is counted beside the program's; Mumble, measured on the same
// daemon in the same run, is the reference. Several programs (PROGRAMS, ENGINES) are measured in turn, one
// pass through every state each, round after round with Mumble's pass, so that the machine's load falls on
// each alike.
//   bench/idle/run.sh      (builds; RUNS=n rounds, default 3)
// or, built: cd client && RUNS=3 npx vite-node ../bench/idle/idle.ts
import { rmSync } from "node:fs";
import { startStaticServer } from "../../client/e2e/servers";
import { launchVoiceBrowser, speechLike, speechLikeWavFile, wavFile } from "../../client/e2e/voiceServers";
import { Display } from "../../tests/host-e2e/lib/host.mjs";
import { soundServerMissing, startSoundServer } from "../../tests/host-e2e/lib/soundServer.mjs";
import { SOUND_RATE } from "../lib/sound";
import { fanNoise } from "./fan";
import { MumbleReference, type MumbleRow } from "./mumbleStates";
import { programPass, type Bench } from "./pass";
import { programsToMeasure } from "./programs";
import { mergeRows, type Row } from "./rows";
import {
  FAKE_SOUND,
  FAN_SECONDS,
  MEASURE_MS,
  MUMBLE,
  MURMUR,
  RUNS,
  SETTLE_MS,
  SPEECH_SECONDS,
  STATIC,
  wanted,
} from "./settings";
import { printSoundTable, printTable } from "./tables";

async function main() {
  const missing = FAKE_SOUND ? null : soundServerMissing();
  if (missing) throw new Error(`${missing}; or measure with the engine's fake devices: SOUND=fake`);
  const programs = programsToMeasure();
  const speech = wavFile("idle-speech", SPEECH_SECONDS, speechLike);
  const fan = wavFile("idle-fan", FAN_SECONDS, fanNoise());
  const sound = FAKE_SOUND ? null : await startSoundServer({ record: false, speech: true, defaultRate: SOUND_RATE });
  const site = await startStaticServer(STATIC);
  // The partner's microphone speaks (voice-like syllables) whenever he opens it.
  const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speechLikeWavFile()}`]);
  const display = await Display.start({ tray: false });
  const rows = new Map<string, Row[]>(programs.map(({ label }) => [label, []]));
  const mumbleRows: MumbleRow[] = [];
  let mumble: MumbleReference | null = null;
  try {
    const game = await display.openPlainWindow();
    const bench: Bench = { display, game, sound, speech, fan, browser, site };
    if (sound && MUMBLE) {
      mumble = await MumbleReference.start({
        display,
        game,
        sound,
        speech,
        fan,
        address: MURMUR,
        wanted,
        timing: { SETTLE_MS, MEASURE_MS },
      });
    }
    let pass = 0;
    for (let round = 1; round <= RUNS; round++) {
      for (const program of programs) {
        pass += 1;
        console.error(`Round ${round} of ${RUNS}: ${program.label} (${program.executable})`);
        mergeRows(rows.get(program.label)!, await programPass(bench, program, pass));
      }
      if (mumble) mergeRows(mumbleRows, await mumble.pass());
    }
    for (const program of programs) printTable(program.label, rows.get(program.label)!);
    if (sound) printSoundTable(programs, rows, mumbleRows);
  } finally {
    await mumble?.stop();
    await display.stop();
    await browser.close();
    await site.stop();
    await sound?.stop();
    rmSync(speech, { force: true });
    rmSync(fan, { force: true });
  }
}

await main();
