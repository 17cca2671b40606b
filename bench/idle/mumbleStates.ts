// Mumble in the states of the idle table that a native voice client has, on the program's sound server and
// display, with another window focused: the reference the program's open microphone is held to.
import { sleep, type Display } from "../../tests/host-e2e/lib/host.mjs";
import { startCpuMeasurement } from "../lib/process-tree.mjs";
import { startSoundServer } from "../lib/soundServer.mjs";
import { MumblePlayer, mumbleMissing, startMumbleServer, TRANSMIT, type Transmit } from "./mumble";

export interface MumbleRow {
  state: string;
  client: number[];
  sound: number[];
}

interface Options {
  display: Display;
  /** The window that has the focus while measuring. */
  game: string;
  sound: { pid: number; env: NodeJS.ProcessEnv; speak(file: string | null): Promise<void> };
  speech: string;
  address: string;
  runs: number;
  wanted: (state: string) => boolean;
  timing: { SETTLE_MS: number; MEASURE_MS: number };
}

interface MumbleState {
  state: string;
  transmit: Transmit;
  muted: boolean;
  speaking: boolean;
}

const STATES: MumbleState[] = [
  { state: "voice room, two players, both muted", transmit: TRANSMIT.voiceActivity, muted: true, speaking: false },
  { state: "voice room, push-to-talk, nobody presses", transmit: TRANSMIT.pushToTalk, muted: false, speaking: false },
  {
    state: "voice room, microphone open, voice activity",
    transmit: TRANSMIT.voiceActivity,
    muted: false,
    speaking: false,
  },
  {
    state: "voice room, microphone open, voice activity, speaking",
    transmit: TRANSMIT.voiceActivity,
    muted: false,
    speaking: true,
  },
  {
    state: "voice room, microphone open, continuous, speaking",
    transmit: TRANSMIT.continuous,
    muted: false,
    speaking: true,
  },
];

/**
 * Measures Mumble's states, `runs` times each; the other player is a muted Mumble on a sound server of
 * its own, so that nothing of his counts. Without Mumble installed it says why and measures nothing.
 */
export async function measureMumble(options: Options): Promise<MumbleRow[]> {
  const missing = await mumbleMissing();
  if (missing) {
    console.error(`Mumble left out: ${missing}`);
    return [];
  }
  const states = STATES.filter(({ state }) => options.wanted(state));
  if (!states.length) return [];
  const { display, game, sound, speech, runs, timing } = options;
  const server = await startMumbleServer(options.address);
  const partnerSound = await startSoundServer();
  const partner = await MumblePlayer.create("Напарник", display, partnerSound.env);
  const player = await MumblePlayer.create("Игрок", display, sound.env);
  const rows: MumbleRow[] = [];
  try {
    await partner.launch(server, TRANSMIT.voiceActivity);
    await partner.mute(true);
    for (const { state, transmit, muted, speaking } of states) {
      await sound.speak(speaking ? speech : null);
      await player.launch(server, transmit);
      if (muted) await player.mute(true);
      const row: MumbleRow = { state, client: [], sound: [] };
      for (let i = 0; i < runs; i++) {
        await display.focus(game);
        await sleep(timing.SETTLE_MS);
        const client = startCpuMeasurement(player.child!.pid!);
        const server = startCpuMeasurement(sound.pid);
        await sleep(timing.MEASURE_MS);
        row.client.push(client());
        row.sound.push(server());
      }
      console.error(
        `Mumble, ${state}: ${row.client.map((v) => v.toFixed(2))}, sound server ${row.sound.map((v) => v.toFixed(2))}`,
      );
      rows.push(row);
      await player.quit();
      await sound.speak(null);
    }
  } finally {
    await player.remove();
    await partner.remove();
    await partnerSound.stop();
    await server.stop();
  }
  return rows;
}
