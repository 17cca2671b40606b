// The club at full size, on both media servers side by side (ours, and the real LiveKit server as the
// reference) and on each engine of ENGINES side by side: the real program under Xvfb as one player with a
// plain window focused (a game), playing through a sound server of its own, the others as Chromium pages with
// a speech-like fake microphone, N in one room. Then a club's worth of state on the page: members online,
// rooms with occupancy, posts, and bursts of realtime events.
//   bench/club/run.sh      (builds; RUNS=n, default 3; SIZES=2,4,8,12,16; SERVERS=ours,livekit; PARTS=room,state;
//                           ENGINES="6.4 6.8", default 6.4)
// or, built: cd client && npx vite-node ../bench/club/club.ts  (VERBOSE=1 progress, JITTER=1 the jitter buffer of
// every stream, THREADS=1 the busiest threads of the program, PROFILE=1 the page's busiest script functions, per
// window; Qt 6.8 under scripts/debian13.sh mounts)
import { rmSync } from "node:fs";
import { startStaticServer } from "../../client/e2e/servers";
import { launchVoiceBrowser, speechLikeWavFile } from "../../client/e2e/voiceServers";
import { liveKitMissing } from "../../tools/livekit/livekit.mjs";
import { Display } from "../../tests/host-e2e/lib/host.mjs";
import { soundServerMissing, startSoundServer } from "../../tests/host-e2e/lib/soundServer.mjs";
import { SOUND_RATE } from "../lib/sound";
import { startFloorSite } from "./floor";
import { roomRun } from "./room";
import { ENGINES, FLOOR_STATIC, LISTENERS, PARTS, RUNS, SERVERS, SIZES, STATIC, type Engine } from "./settings";
import { stateRun, type StateFigures } from "./state";
import { printGrowthTable, printRoomTable, printStateTable } from "./tables";

async function main() {
  const missing = (SERVERS.includes("livekit") ? liveKitMissing() : undefined) ?? (await soundServerMissing());
  if (missing) throw new Error(missing);
  const speech = speechLikeWavFile(30);
  const site = await startStaticServer(STATIC);
  const floorSite = await startFloorSite(FLOOR_STATIC);
  const sites = { client: site.url, floor: floorSite.url };
  const browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speech}`]);
  const display = await Display.start({ tray: false });
  // The program's devices, as on a club PC: an output stream of the engine's to a sound server, which its
  // fake devices would replace by a timer of their own.
  const sound = await startSoundServer({ record: false, defaultRate: SOUND_RATE });
  const state = new Map<Engine, StateFigures>(
    ENGINES.map((engine) => [engine, { frames: [], longestTask: [], settled: [], tasks: [] }]),
  );
  try {
    const game = await display.openPlainWindow();
    for (let run = 0; run < RUNS; run++) {
      if (PARTS.includes("room"))
        for (const n of SIZES)
          for (const server of SERVERS)
            for (const engine of ENGINES)
              for (const listener of LISTENERS)
                await roomRun(server, engine, listener, n, browser, sites, display, game, sound);
      if (PARTS.includes("state")) for (const engine of ENGINES) await stateRun(display, engine, state.get(engine)!);
    }
    if (PARTS.includes("room")) {
      printRoomTable();
      printGrowthTable();
    }
    if (PARTS.includes("state")) printStateTable(state);
  } finally {
    await sound.stop();
    await display.stop();
    await browser.close();
    await site.stop();
    await floorSite.stop();
    rmSync(speech, { force: true });
  }
}

await main();
