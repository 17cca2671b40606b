// A club on loopback (club and media server at one address) with two copies of the real program on one
// display, each provisioned for the club on a profile of its own: the copies neither hand over to each other
// nor share storage.
import { Display, Host, Profile } from "./host.mjs";
import { mediaServers, startClubServer } from "./servers.mjs";

/**
 * Starts the club on `media` (one of `mediaServers`, ours unless given), the display (with openbox when
 * `windowManager`) and one copy per debugging address (`{anna, boris}` → hosts by the same names), each launched
 * with its own options of `launch` (by the same names) when given; `prepare(host)` runs on each copy once
 * launched. `stop()` ends all of it; a start that fails ends what it had started.
 */
export async function startTwoCopies({
  club: address,
  clubName,
  debug,
  launch = {},
  media = mediaServers[0],
  prepare = async () => {},
  windowManager = false,
}) {
  const started = { profiles: [], hosts: {} };
  started.stop = async () => {
    for (const host of Object.values(started.hosts)) await host?.stop();
    await started.display?.stop();
    for (const profile of started.profiles) await profile.remove();
    await started.club?.stop();
    await started.media?.stop();
  };
  try {
    started.media = await media.start(address);
    started.club = await startClubServer(address, { clubName, mediaUrl: `ws://${address}:7880`, env: media.clubEnv });
    started.display = await Display.start({ tray: false, windowManager });
    for (const [name, debugAddress] of Object.entries(debug)) {
      const profile = await Profile.create();
      started.profiles.push(profile);
      await profile.writeProvisioning({ serverUrl: `http://${address}:3003`, vedeName: clubName });
      const host = await Host.launch(started.display, profile, { ...launch[name], debugAddress });
      started.hosts[name] = host;
      await prepare(host);
    }
  } catch (error) {
    await started.stop();
    throw error;
  }
  return started;
}

/**
 * Signs Аня in on `anna` and Боря on `boris` by nickname and waits for both main screens. Both copies reach the
 * login screen before either signs in: they share the machine identifier, and a sign-in binds it, so a copy
 * starting later would sign in as the first player by it.
 */
export async function signInBoth(anna, boris, wait) {
  const loginShown = `document.querySelector("input[placeholder='Никнейм']") !== null`;
  await Promise.all([anna, boris].map((host) => host.waitUntil(loginShown, wait)));
  await Promise.all([anna.signInToMainScreen("Аня", wait), boris.signInToMainScreen("Боря", wait)]);
}

/** The names on a page's participant tiles, sorted, as a page expression. */
export const tileNames = `[...document.querySelectorAll(".participant-name")].map((name) => name.textContent).sort()`;

/**
 * Аня (signed in on `anna`) opens her own room and Боря (on `boris`) joins it from the member list; waits
 * until each copy shows both tiles.
 */
export async function joinAnnasRoom(anna, boris, wait) {
  await anna.evaluate(`document.querySelector(".room-connect-btn").click()`);
  await anna.waitUntil(`document.querySelector(".participant-name")?.textContent === "Аня (ты)"`, wait);
  const annaInList = `[...document.querySelectorAll(".members-section .member-item")]
    .find((item) => item.querySelector(".member-name")?.textContent === "Аня")`;
  await boris.waitUntil(`Boolean(${annaInList})`, wait);
  await boris.evaluate(`${annaInList}.querySelector(".member-join-btn").click()`);
  await anna.waitUntil(`JSON.stringify(${tileNames}) === '["Аня (ты)","Боря"]'`, wait);
  await boris.waitUntil(`JSON.stringify(${tileNames}) === '["Аня","Боря (ты)"]'`, wait);
}
