// The real program against a club server that goes away: the notices it sends when it ends reach the
// club server, and a club server restarted without its sessions signs the PC's player in again while his
// voice room goes on.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Display, Host, Profile, skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { startClubServer, startMediaServer } from "../lib/servers.mjs";

// Addresses of their own on loopback, apart from the other suites'.
const CLUB = "127.0.5.10";
const DEBUG = "127.0.5.11:9340";
const CLUB_NAME = "Клуб Перезапуск";
const API = `http://${CLUB}:3003/api`;
const text = (selector) => `document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`;

describe("the real program and a club server that goes away", { skip: skipWithoutProgram }, () => {
  let display;
  let media;
  const started = [];
  const club = (args = []) => startClubServer(CLUB, { clubName: CLUB_NAME, mediaUrl: `ws://${CLUB}:7880`, args });
  /** A program on its own profile that finds the club through the provisioning file. */
  async function program() {
    const profile = await Profile.create();
    await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
    const host = await Host.launch(display, profile, { debugAddress: DEBUG });
    started.push({ host, profile });
    return { host, profile };
  }

  before(async () => {
    media = await startMediaServer(CLUB);
    display = await Display.start({ tray: false });
  });

  after(async () => {
    for (const { host, profile } of started) {
      await host.stop();
      await profile.remove();
    }
    await display?.stop();
    await media?.stop();
  });

  test("ending the program sends both sign-out notices, and the club server ends the session", async () => {
    const server = await club(["--request-log", "on"]);
    try {
      const { host } = await program();
      await host.signInByNickname("Уходящий");
      await host.waitUntil(`${text(".header-username")} === "Уходящий"`);
      const token = await host.evaluate(`localStorage.getItem("vede_token")`);
      assert.equal((await fetch(`${API}/auth/me`, { headers: { Authorization: `Bearer ${token}` } })).status, 200);

      await host.invoke("set_minimize_to_tray", { enabled: false });
      await host.closeMain();
      assert.deepEqual(await host.waitForExit(), { code: 0, signal: null });

      await waitFor("both notices at the club server", () =>
        ["[http] POST /api/auth/logout 200", "[http] POST /api/logout 200"].every((line) => server.output().includes(line)),
      );
      // Sent as simple requests: no preflight went ahead of them.
      assert.doesNotMatch(server.output(), /\[http\] OPTIONS \/api\/(auth\/)?logout/);
      assert.equal((await fetch(`${API}/auth/me`, { headers: { Authorization: `Bearer ${token}` } })).status, 401);
    } finally {
      await server.stop();
    }
  });

  test("a club server killed and restarted with no sessions: the bound PC is signed in again within 20 s and keeps its voice room", async () => {
    const { host, profile } = await program();
    const hardwareId = (await host.invoke("get_hardware_id", {})).value;
    // The club keeps its PC bindings across restarts; its sessions it does not.
    const machines = join(profile.dir, "machines.json");
    await writeFile(machines, JSON.stringify({ [hardwareId]: "Стойкий" }));
    let server = await club(["--machines", machines]);
    try {
      // The program started before the club server: its next start sequence finds it.
      await host.evaluate(`location.reload()`);
      await host.waitUntil(`${text(".header-username")} === "Стойкий"`, { timeout: 30000 });
      await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`);
      await host.evaluate(`document.querySelector(".room-connect-btn").click()`);
      await host.waitUntil(`${text(".participant-name")} === "Стойкий (ты)"`, { timeout: 30000 });
      await host.evaluate(`window.__seen = []; new MutationObserver(() => {
        const toast = document.querySelector(".toast")?.textContent;
        if (toast && window.__seen[window.__seen.length - 1] !== toast) window.__seen.push(toast);
      }).observe(document.body, { subtree: true, childList: true, characterData: true })`);
      const token = await host.evaluate(`localStorage.getItem("vede_token")`);

      // Killed, not stopped: no connection is closed in good order.
      await server.kill();
      server = await club(["--machines", machines]);
      const restartedAt = Date.now();
      await host.waitUntil(`(localStorage.getItem("vede_token") ?? ${JSON.stringify(token)}) !== ${JSON.stringify(token)}`, {
        timeout: 20000,
      });
      assert.ok(Date.now() - restartedAt <= 20000);
      assert.equal(await host.evaluate(text(".header-username")), "Стойкий");
      // The voice room went on: one listed room, the same connection, no failure text.
      assert.equal(await host.evaluate(text(".sidebar-section-title")), "Комнаты (1/5)");
      assert.equal(await host.evaluate(text(".room-badge")), "Подключено");
      assert.equal(await host.evaluate(text(".participant-name")), "Стойкий (ты)");
      const toasts = await host.evaluate(`window.__seen`);
      assert.ok(toasts.includes("Добро пожаловать, Стойкий"), JSON.stringify(toasts));
      assert.ok(toasts.length <= 3, `no storm of notices: ${JSON.stringify(toasts)}`);
      // The new session is the club server's: an authenticated request goes through.
      const renewed = await host.evaluate(`localStorage.getItem("vede_token")`);
      assert.equal((await fetch(`${API}/auth/me`, { headers: { Authorization: `Bearer ${renewed}` } })).status, 200);
    } finally {
      await server.stop();
    }
  });
});
