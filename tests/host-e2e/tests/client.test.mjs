// The client inside the real program: the provisioning file, the host name, the machine identifier and the
// window title through the bridge; the login form's own nickname check; sign-in against the development club
// server; timers at full cadence while the window is hidden in the tray.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { hostname } from "node:os";
import { mkdir, writeFile } from "node:fs/promises";
import { dirname } from "node:path";
import { Display, Host, Profile, waitFor } from "../lib/host.mjs";
import { startClubServer } from "../lib/servers.mjs";

// An address of its own on loopback, so other suites' servers on 127.0.0.1:3003 do not collide.
const CLUB_HOST = "127.0.1.110";
const CLUB_NAME = "Клуб Хост";

let club;
let display;
let profile;
let host;

const text = (selector) => `document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`;

before(async () => {
  club = await startClubServer(CLUB_HOST, { clubName: CLUB_NAME });
  display = await Display.start();
  profile = await Profile.create();
  await profile.writeProvisioning({ serverUrl: `http://${CLUB_HOST}:3003`, vedeName: CLUB_NAME });
  // Close-to-tray on: closing the window hides it.
  await mkdir(dirname(profile.settingsFile), { recursive: true });
  await writeFile(profile.settingsFile, "true");
  host = await Host.launch(display, profile);
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
  await club?.stop();
});

test("the provisioning file, the host name and the window title come through the bridge", async () => {
  await waitFor("the login form", () => host.evaluate(text(".vede-pc")));
  assert.equal(await host.evaluate(text(".vede-name")), CLUB_NAME);
  assert.equal(await host.evaluate(text(".vede-pc")), hostname());
  assert.match((await host.invoke("get_hardware_id", {})).value, /^[0-9a-f]{16}$/);
  const title = await waitFor("the club's window title", async () => {
    const name = (await display.xdotool("getwindowname", await host.mainWindow())).trim();
    return name.startsWith("Velmora | ") && name;
  });
  assert.equal(title, "Velmora | " + CLUB_NAME);
});

test("the login form checks the nickname in its own words: no bubble of the engine", async () => {
  const field = "input[placeholder='Никнейм']";
  const error = async () => host.evaluate(text(".auth-error"));
  await host.type(field, "");
  await host.pressEnter();
  await waitFor("the blank nickname's text", async () => (await error()) === "Введите никнейм");
  await host.type(field, "я");
  await host.pressEnter();
  await waitFor("the short nickname's text", async () => (await error()) === "Никнейм минимум 2 символа");
  // The engine has nothing of its own to say about the field: no constraint of its own, nothing invalid.
  const engineSilent = `(() => {
    const input = document.querySelector(${JSON.stringify(field)});
    return input.validity.valid && input.form.noValidate && document.querySelectorAll(":invalid").length === 0;
  })()`;
  assert.equal(await host.evaluate(engineSilent), true);
  const main = await host.main();
  await host.evaluate(`document.querySelector(${JSON.stringify(field)}).select()`);
  const backspace = { key: "Backspace", code: "Backspace", windowsVirtualKeyCode: 8 };
  await main.Input.dispatchKeyEvent({ type: "keyDown", ...backspace });
  await main.Input.dispatchKeyEvent({ type: "keyUp", ...backspace });
  await waitFor(
    "the emptied field",
    async () => (await host.evaluate(`document.querySelector(${JSON.stringify(field)}).value`)) === "",
  );
});

test("nickname sign-in from the app scheme, then machine sign-in by the host's identifier", async () => {
  await host.signInByNickname("Хост");
  await waitFor("the main layout", async () => (await host.evaluate(text(".header-username"))) === "Хост");
  await waitFor("the live counts", async () => /^[1-9]/.test((await host.evaluate(text(".online-count"))) ?? ""));

  // Without the stored token the start sequence signs in by the machine identifier alone.
  await host.evaluate(`localStorage.removeItem("vede_token"); location.reload()`);
  await waitFor("the welcome toast", async () => (await host.evaluate(text(".toast"))) === "Добро пожаловать, Хост");
  assert.equal(await host.evaluate(text(".header-username")), "Хост");
});

test("hidden in the tray, the client's timers keep their full cadence", async () => {
  await host.closeMain();
  await waitFor("the hidden document", () => host.evaluate(`document.visibilityState === "hidden"`));
  assert.equal(await host.isMainVisible(), false);
  // A hidden page is throttled to one timer run per second unless the program turns that off.
  const ticks = await host.evaluate(`new Promise((done) => {
    let ticks = 0;
    const timer = setInterval(() => ticks++, 100);
    setTimeout(() => { clearInterval(timer); done(ticks); }, 5000);
  })`);
  assert.equal(await host.evaluate(`document.visibilityState`), "hidden");
  assert.ok(ticks >= 40, `${ticks} runs of a 100 ms timer in 5 s`);
});
