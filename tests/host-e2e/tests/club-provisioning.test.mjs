// The club's provisioning file for every account of the PC, in the real program: it wins over the player's
// own file, the server setup's shortcut keeps the server and says so, and the page can read it but neither
// write nor remove it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Display, Host, Profile, waitFor } from "../lib/host.mjs";
import { startClubServer } from "../lib/servers.mjs";

// Addresses of its own on loopback; nothing answers at the player's own server.
const CLUB_HOST = "127.0.1.120";
const PLAYER_SERVER = "http://127.0.1.121:3003";
const CLUB_NAME = "Клуб для всех";

let club;
let display;
let profile;
let host;
let systemFile;
let playerFile;

const text = (selector) => `document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`;

before(async () => {
  club = await startClubServer(CLUB_HOST, { clubName: CLUB_NAME });
  display = await Display.start();
  profile = await Profile.create();
  systemFile = await profile.writeSystemProvisioning({ serverUrl: `http://${CLUB_HOST}:3003`, vedeName: CLUB_NAME });
  playerFile = await profile.writeProvisioning({ serverUrl: PLAYER_SERVER, vedeName: "Свой" });
  // The first folder of the list has no file: the next one's counts.
  host = await Host.launch(display, profile, {
    env: { XDG_CONFIG_DIRS: `${join(profile.dir, "empty")}:${profile.configDirs}` },
  });
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
  await club?.stop();
});

test("the club's file wins over the player's, and Ctrl+Shift+K keeps its server", async () => {
  await waitFor("the login form of the club's server", async () => (await host.evaluate(text(".vede-name"))) === CLUB_NAME);
  const client = await host.main();
  const key = { key: "K", code: "KeyK", windowsVirtualKeyCode: 75, modifiers: 2 | 8 };
  await client.Input.dispatchKeyEvent({ type: "keyDown", ...key });
  await client.Input.dispatchKeyEvent({ type: "keyUp", ...key });
  await waitFor("the refusal toast", async () => (await host.evaluate(text(".toast"))) === "Сервер задан администратором клуба");
  assert.equal(await host.evaluate(`document.querySelector(".modal") === null`), true, "no server setup");
  assert.equal(await host.evaluate(`localStorage.getItem("serverUrl")`), `http://${CLUB_HOST}:3003`);
});

test("the page reads the club's file through the host but can neither write nor remove it", async () => {
  const read = await host.invoke("read_system_provisioning", { path: playerFile });
  assert.equal(read.ok, true);
  assert.deepEqual(JSON.parse(Buffer.from(read.value).toString("utf8")).vedeName, CLUB_NAME);
  const write = await host.invoke("plugin:fs|write_text_file", { path: systemFile, data: "{}" });
  const remove = await host.invoke("plugin:fs|remove", { path: systemFile });
  assert.equal(write.ok, false);
  assert.equal(remove.ok, false);
  assert.match(write.value, /^forbidden path: /);
  assert.equal(JSON.parse(readFileSync(systemFile, "utf8")).vedeName, CLUB_NAME);
  assert.equal(existsSync(playerFile), true, "the player's own file stays too");
});
