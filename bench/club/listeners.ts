// The listener of a room: the program (signed in, in its own room, muted) or the engine's floor (a bare
// LiveKit page in the engine's reference program), each playing through the benchmark's sound server.
import { Display, Host, Profile, engines, referenceProgram } from "../../tests/host-e2e/lib/host.mjs";
import { click } from "../lib/page";
import { api, signInBot } from "./bots";
import { FLOOR_COUNT, FLOOR_IDENTITIES, floorJoin } from "./floor";
import { IDENTITIES, RECORD_PAGE, tiles } from "./probes";
import { CLUB, CLUB_NAME, DEBUG, LISTENER, SLOW, type Engine, type SoundServer } from "./settings";

/**
 * The program on a profile provisioned for the benchmark's club, on one engine; with a sound server it plays
 * and captures there instead of on the engine's fake devices.
 */
export async function launchProgram(
  display: Display,
  profile: Profile,
  engine: Engine,
  sound?: SoundServer,
): Promise<Host> {
  await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
  return Host.launch(display, profile, { debugAddress: DEBUG, ...engines[engine], ...devicesOf(sound) });
}

const devicesOf = (sound?: SoundServer) =>
  sound ? { fakeDevices: false, env: { PULSE_SERVER: sound.env.PULSE_SERVER } } : {};

/** The listener in its own room, muted, with the game focused; measured through `host`. */
export interface Listener {
  host: Host;
  /** How many are in the room, the listener included, as a page expression. */
  count: string;
  /** The identity behind each name, as a page expression. */
  identities: string;
  stop(): Promise<void>;
}

/** The program signs in as the listener, opens its own room and mutes its microphone. */
export async function programListener(display: Display, profile: Profile, engine: Engine, sound: SoundServer) {
  const host = await launchProgram(display, profile, engine, sound);
  const cdp = await host.main();
  await cdp.Page.enable();
  await cdp.Page.addScriptToEvaluateOnNewDocument({ source: RECORD_PAGE });
  await cdp.Page.reload();
  await host.waitUntil(`Array.isArray(window.__pcs)`, SLOW);
  await host.signInByNickname(LISTENER);
  await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
  await host.evaluate(click(".room-connect-btn"));
  await host.waitUntil(`${tiles} === 1`, SLOW);
  await host.evaluate(click(".voice-btn.mute"));
  return { host, count: tiles, identities: IDENTITIES, stop: () => host.stop() };
}

/**
 * The floor: the listener signed in over HTTP and online on the realtime channel (so the others find him in
 * the member list), in his own room as a bare LiveKit page in the engine's reference program.
 */
export async function floorListener(
  display: Display,
  profile: Profile,
  engine: Engine,
  sound: SoundServer,
  site: string,
) {
  const bot = await signInBot(LISTENER, true);
  const roomName = `vede-room-${bot.id}`;
  const { token, url } = await api("/livekit/token", { room: roomName }, bot.token);
  const host = await Host.launch(display, profile, {
    debugAddress: DEBUG,
    ...referenceProgram(engine),
    ...devicesOf(sound),
  });
  try {
    const cdp = await host.main();
    await cdp.Page.enable();
    await cdp.Page.addScriptToEvaluateOnNewDocument({ source: RECORD_PAGE });
    await cdp.Page.navigate({ url: site });
    await host.waitUntil(`typeof LivekitClient === "object" && Array.isArray(window.__pcs)`, SLOW);
    await host.evaluate(floorJoin(url, token));
    bot.socket!.emit("voice-room-joined", { roomName, participantCount: 1 });
  } catch (error) {
    await host.stop();
    bot.socket?.close();
    throw error;
  }
  return {
    host,
    count: FLOOR_COUNT,
    identities: FLOOR_IDENTITIES,
    async stop() {
      await host.stop();
      bot.socket?.close();
    },
  };
}
