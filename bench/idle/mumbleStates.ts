// Mumble in the states of the idle table that a native voice client has, on the program's sound server and
// display, with another window focused: the reference the program's open microphone is held to.
import { sleep, type Display } from "../../tests/host-e2e/lib/host.mjs";
import { startCpuMeasurement } from "../lib/process-tree.mjs";
import { startSoundServer } from "../../tests/host-e2e/lib/soundServer.mjs";
import { MumblePlayer, mumbleMissing, startMumbleServer, TRANSMIT, type MumbleServer, type Transmit } from "./mumble";

export interface MumbleRow {
  state: string;
  client: number[];
  sound: number[];
}

interface Options {
  display: Display;
  /** The window that has the focus while measuring. */
  game: string;
  sound: { pid: number; env: { PULSE_SERVER: string }; speak(file: string | null): void };
  speech: string;
  fan: string;
  address: string;
  wanted: (state: string) => boolean;
  timing: { SETTLE_MS: number; MEASURE_MS: number };
}

interface MumbleState {
  state: string;
  transmit: Transmit;
  muted: boolean;
  speaking: boolean;
  fan?: boolean;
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
    state: "voice room, microphone open, voice activity, fan noise",
    transmit: TRANSMIT.voiceActivity,
    muted: false,
    speaking: false,
    fan: true,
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
 * Mumble's state that a state of the program is held to: its voice activity for an open microphone (quiet or
 * talking), its continuous transmission for the program's with suppression off; none for the others.
 */
export function referenceOf(state: string): string | undefined {
  if (STATES.some((mumble) => mumble.state === state)) return state;
  if (!state.includes("microphone open")) return undefined;
  if (state.includes("suppression off")) return "voice room, microphone open, continuous, speaking";
  const tail = state.endsWith("speaking") ? ", speaking" : state.endsWith("fan noise") ? ", fan noise" : "";
  return `voice room, microphone open, voice activity${tail}`;
}

/**
 * Mumble on the program's display and sound server, one measurement of each of its states a pass; the
 * other player is a muted Mumble on a sound server of its own, so that nothing of his counts. Without Mumble
 * installed it says why and measures nothing.
 */
export class MumbleReference {
  private constructor(
    private readonly options: Options,
    private readonly server: MumbleServer,
    private readonly partnerSound: { stop(): Promise<void> },
    private readonly partner: MumblePlayer,
    private readonly player: MumblePlayer,
  ) {}

  static async start(options: Options): Promise<MumbleReference | null> {
    const missing = await mumbleMissing();
    if (missing) {
      console.error(`Mumble left out: ${missing}`);
      return null;
    }
    if (!STATES.some(({ state }) => options.wanted(state))) return null;
    const server = await startMumbleServer(options.address);
    const partnerSound = await startSoundServer({ record: false });
    const partner = await MumblePlayer.create("Напарник", options.display, partnerSound.env);
    const player = await MumblePlayer.create("Игрок", options.display, options.sound.env);
    await partner.launch(server, TRANSMIT.voiceActivity);
    await partner.mute(true);
    return new MumbleReference(options, server, partnerSound, partner, player);
  }

  /** One measurement of each state, the player's client launched anew in each. */
  async pass(): Promise<MumbleRow[]> {
    const { display, game, sound, speech, fan: noise, timing, wanted } = this.options;
    const rows: MumbleRow[] = [];
    for (const { state, transmit, muted, speaking, fan } of STATES.filter(({ state }) => wanted(state))) {
      sound.speak(speaking ? speech : fan ? noise : null);
      await this.player.launch(this.server, transmit);
      if (muted) await this.player.mute(true);
      await display.focus(game);
      await sleep(timing.SETTLE_MS);
      const client = startCpuMeasurement(this.player.child!.pid!);
      const server = startCpuMeasurement(sound.pid);
      await sleep(timing.MEASURE_MS);
      const row: MumbleRow = { state, client: [client()], sound: [server()] };
      console.error(`Mumble, ${state}: ${row.client[0].toFixed(2)}, sound server ${row.sound[0].toFixed(2)}`);
      rows.push(row);
      await this.player.quit();
      sound.speak(null);
    }
    return rows;
  }

  async stop(): Promise<void> {
    await this.player.remove();
    await this.partner.remove();
    await this.partnerSound.stop();
    await this.server.stop();
  }
}
