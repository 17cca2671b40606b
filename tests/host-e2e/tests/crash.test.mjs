// A page whose render process ends in the real program: the document comes back, what it held (global
// shortcuts, push-to-talk) is let go, and a page that keeps ending stops reloading and asks the player.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import { Display, Host, Profile, skipWithoutProgram, sleep, waitFor } from "../lib/host.mjs";

const DEBUG = { main: "127.0.8.10:9370", other: "127.0.8.11:9371", repeated: "127.0.8.12:9372", reloaded: "127.0.8.13:9373" };
const SHORTCUT = "Control+Shift+F10";

/**
 * The program's render processes. The engine forks them from its zygote, so they keep the zygote's command
 * line: a QtWebEngineProcess with --type=zygote whose parent is a zygote too (or one with --type=renderer).
 */
async function renderers(host) {
  const parents = new Map();
  const types = new Map();
  for (const name of await readdir("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, "utf8");
      // "pid (name) state ppid …": the name may hold spaces, so read after its closing parenthesis.
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      const type = (await readFile(`/proc/${name}/cmdline`, "utf8")).split("\0").find((arg) => arg.startsWith("--type="));
      if (type) types.set(Number(name), type);
    } catch {
      // The process ended while the list was read.
    }
  }
  const descends = (pid) => {
    for (let parent = parents.get(pid); parent !== undefined && parent > 1; parent = parents.get(parent)) {
      if (parent === host.child.pid) return true;
    }
    return false;
  };
  const isRenderer = (pid) =>
    types.get(pid) === "--type=renderer" ||
    (types.get(pid) === "--type=zygote" && types.get(parents.get(pid)) === "--type=zygote");
  return [...parents.keys()].filter((pid) => isRenderer(pid) && descends(pid));
}

/** Kills every render process of the program, as a crash of the page would end it. */
async function killPages(host) {
  const pids = await renderers(host);
  assert.ok(pids.length > 0, "the program has render processes");
  for (const pid of pids) process.kill(pid, "SIGKILL");
}

const count = (text, part) => text.split(part).length - 1;

/** Evaluates in a fresh client on a document; a target that still shows an ended document may not answer. */
async function look(host, document, expression) {
  const attempt = async () => {
    const client = await host.connect(document);
    try {
      return { client, value: await host.evaluate(expression, client) };
    } catch (error) {
      await client.close().catch(() => {});
      throw error;
    }
  };
  return Promise.race([attempt(), sleep(3000).then(() => ({ value: undefined }))]);
}

/** Waits until the main window shows its document again: a new one, without the mark set before the kill. */
async function documentBack(host) {
  return waitFor(
    "the main document loaded again",
    async () => {
      const { client, value } = await look(host, "/index.html", "window.crashMark === undefined && document.readyState === 'complete'");
      if (value === true) return true;
      await client?.close().catch(() => {});
      return false;
    },
    { timeout: 30000, interval: 250 },
  );
}

const register = (host, client) =>
  host.evaluate(
    `window.__VERIV__.invoke("plugin:global-shortcut|register", {
      shortcuts: [${JSON.stringify(SHORTCUT)}], handler: window.__VERIV__.callback(() => {}) })
      .then(() => ({ ok: true }), (value) => ({ ok: false, value }))`,
    client,
  );

/** Listens for push-to-talk in a document: window.ptt collects "ptt-press" and "ptt-release". */
async function listenForPtt(host, client) {
  await host.evaluate("window.ptt = []", client);
  for (const event of ["ptt-press", "ptt-release"]) {
    await host.listen(event, "(message) => window.ptt.push(message.event)", client);
  }
}

/** One copy of the program for a suite's tests, on a display and profile of its own; `beforeStop` runs first. */
function programForSuite(debugAddress, beforeStop = async () => {}) {
  const suite = {};
  before(async () => {
    suite.display = await Display.start({ tray: false });
    suite.profile = await Profile.create();
    suite.host = await Host.launch(suite.display, suite.profile, { debugAddress });
    await suite.host.bridgeReady();
  });
  after(async () => {
    await beforeStop(suite);
    await suite.host?.stop();
    await suite.display?.stop();
    await suite.profile?.remove();
  });
  return suite;
}

describe("a page process that ends", { skip: skipWithoutProgram }, () => {
  let display;
  let profiles;
  let host;
  let other;
  before(async () => {
    display = await Display.start({ tray: false });
    profiles = [await Profile.create(), await Profile.create()];
    host = await Host.launch(display, profiles[0], { debugAddress: DEBUG.main });
    // A second copy on a profile of its own: it can grab a key only while no other program holds it.
    other = await Host.launch(display, profiles[1], { debugAddress: DEBUG.other });
    await host.bridgeReady();
    await other.bridgeReady();
  });
  after(async () => {
    await display?.xdotool("keyup", "grave").catch(() => {});
    await host?.stop();
    await other?.stop();
    await display?.stop();
    for (const profile of profiles ?? []) await profile.remove();
  });

  test("the document loads again; its grabs and push-to-talk are let go, and the program answers", async () => {
    assert.deepEqual(await register(host), { ok: true });
    const refused = await register(other);
    assert.equal(refused.ok, false);
    assert.match(refused.value, /another program holds it/);

    assert.deepEqual(await host.invoke("start_ptt_listener", { key: "`" }), { ok: true, value: "PTT listener started" });
    await sleep(500); // the first start launches the input thread, which then selects its input events
    await listenForPtt(host);
    await display.xdotool("keydown", "grave");
    await host.waitUntil("window.ptt.includes('ptt-press')");

    await host.evaluate("window.crashMark = true");
    await killPages(host);
    await documentBack(host);
    assert.match(host.output, /\[App\] Page process of window main ended: killed \d+, reloading\n/);
    assert.match(host.output, /\[App\] Page process of window mute-overlay ended: killed \d+, reloading\n/);
    // The held combination was let go with the document, and recognition stopped.
    assert.match(host.output, /\[PTT\] Listener stopped while held, releasing PTT\n/);
    await display.xdotool("keyup", "grave");
    const presses = count(host.output, "[PTT] Combo PRESSED!");
    await display.xdotool("key", "grave");
    await sleep(1000);
    assert.equal(count(host.output, "[PTT] Combo PRESSED!"), presses);

    // The shortcut is free for other programs again.
    assert.deepEqual(await register(other), { ok: true });
    assert.equal((await other.invoke("plugin:global-shortcut|unregister", { shortcuts: [SHORTCUT] })).ok, true);

    // Both pages' processes ended together; each document came back with a bridge that answers, the main
    // document's and the overlay's.
    for (const document of ["/index.html", "/overlay.html"]) {
      const client = await waitFor(`the bridge of ${document}`, async () => {
        const { client: found, value } = await look(host, document, "typeof window.__VERIV__ === 'object'");
        if (value === true) return found;
        await found?.close().catch(() => {});
        return null;
      });
      assert.deepEqual(await host.invoke("get_minimize_to_tray", undefined, client), { ok: true, value: false }, document);
    }
  });
});

describe("a new document of the main window", { skip: skipWithoutProgram }, () => {
  const suite = programForSuite(DEBUG.reloaded, ({ display }) => display?.xdotool("keyup", "grave").catch(() => {}));

  test("stops push-to-talk: a held combination is released and recognition stops", async () => {
    assert.equal((await suite.host.invoke("start_ptt_listener", { key: "`" })).ok, true);
    await sleep(500); // the first start launches the input thread, which then selects its input events
    await listenForPtt(suite.host);
    await suite.display.xdotool("keydown", "grave");
    await suite.host.waitUntil("window.ptt.includes('ptt-press')");

    await suite.host.evaluate("window.crashMark = true; location.reload(); true");
    await documentBack(suite.host);
    await waitFor("the release", () => suite.host.output.includes("[PTT] Listener stopped while held, releasing PTT\n"));
    await suite.display.xdotool("keyup", "grave");
    const { client } = await look(suite.host, "/index.html", "true");
    await listenForPtt(suite.host, client);
    await suite.display.xdotool("key", "grave");
    await sleep(1000);
    assert.deepEqual(await suite.host.evaluate("window.ptt", client), []);
    assert.equal(count(suite.host.output, "Page process of window"), 0, "a reload is no crash");
  });
});

describe("a page process that keeps ending", { skip: skipWithoutProgram }, () => {
  const suite = programForSuite(DEBUG.repeated);

  /** The main window's ends that were followed by a reload. */
  const reloads = () => suite.host.output.match(/Page process of window main ended: killed \d+, reloading\n/g)?.length ?? 0;

  /** The program's windows named like it, other than the main window. */
  const messages = async (mainWindow) =>
    (await suite.display.xdotool("search", "--onlyvisible", "--pid", String(suite.host.child.pid), "--name", "^Velmora").catch(() => ""))
      .split("\n")
      .filter((id) => id && id !== mainWindow);

  /** A command through the bridge of the main window's current document. */
  const mainAnswers = async () => {
    const client = await waitFor("the main document", async () => (await look(suite.host, "/index.html", "true")).client);
    try {
      return await suite.host.invoke("get_minimize_to_tray", undefined, client);
    } finally {
      await client?.close().catch(() => {});
    }
  };

  /** Marks the shown document, kills the page processes and waits for the ending to be logged. */
  const end = async (ends) => {
    await look(suite.host, "/index.html", "window.crashMark = true");
    await killPages(suite.host);
    await waitFor("the end logged", () => count(suite.host.output, "Page process of window main ended") === ends);
  };

  test("three ends within a minute reload; the fourth stops and asks, and a restart brings the page back", async () => {
    const mainWindow = await suite.host.mainWindow();
    for (let ends = 1; ends <= 3; ends++) {
      await end(ends);
      await documentBack(suite.host);
      assert.equal(reloads(), ends);
      assert.deepEqual(await mainAnswers(), { ok: true, value: false }, `the main document's bridge after end ${ends}`);
    }
    assert.deepEqual(await messages(mainWindow), []);

    await end(4);
    const [message] = await waitFor("the message", async () => {
      const found = await messages(mainWindow);
      return found.length > 0 ? found : null;
    });
    assert.match(suite.host.output, /\[App\] Page process of window main ended: killed \d+, 4 times within a minute, not reloading\n/);
    // The page stays down while the message waits: its document does not come back.
    await sleep(1500);
    assert.notEqual((await look(suite.host, "/index.html", "document.readyState")).value, "complete");
    assert.equal(count(suite.host.output, "Page process of window main ended"), 4);

    // "Перезапустить" is the message's default button.
    await suite.display.focus(message);
    await suite.display.xdotool("key", "Return");
    await documentBack(suite.host);
    await waitFor("the message gone", async () => (await messages(mainWindow)).length === 0);

    assert.deepEqual(await mainAnswers(), { ok: true, value: false }, "the main document's bridge after the restart");

    // The restart forgot the earlier ends: the next one reloads again.
    await end(5);
    await documentBack(suite.host);
    assert.equal(reloads(), 4);
    assert.deepEqual(await mainAnswers(), { ok: true, value: false }, "the main document's bridge after end 5");
  });
});
