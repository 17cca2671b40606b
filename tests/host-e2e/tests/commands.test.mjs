// Commands through window.__VERIV__ in the real program: dispatcher texts, permission set, scopes, facilities.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { constants, existsSync, readFileSync } from "node:fs";
import { mkdir, open } from "node:fs/promises";
import { join } from "node:path";
import { Display, Host, Profile, appId, productVersion, waitFor } from "../lib/host.mjs";

let display;
let profile;
let host;

before(async () => {
  display = await Display.start();
  profile = await Profile.create();
  await profile.writeProvisioning({ serverUrl: "http://127.0.0.1:3003", vedeName: "Клуб" });
  await profile.writeAppData("secret.txt", "not for documents");
  host = await Host.launch(display, profile);
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
});

describe("the bridge", () => {
  test("exists before the document's scripts and names its window", async () => {
    assert.equal(await host.evaluate("window.__VERIV__.label"), "main");
    assert.deepEqual(await host.evaluate("Object.keys(window.__VERIV__).sort()"), ["callback", "invoke", "label", "uncallback"]);
  });

  const refusals = [
    ["destroying a window is refused by the ACL", "plugin:window|destroy", { label: "main" }, "Command plugin:window|destroy not allowed by ACL"],
    ["hiding a window is refused by the ACL", "plugin:window|hide", { label: "main" }, "Command plugin:window|hide not allowed by ACL"],
    ["an unknown name is not found", "no_such_command", {}, "Command no_such_command not found"],
    ["a granted command of an absent facility", "plugin:tray|new", {}, "plugin tray not found"],
    ["a wrong argument type names the argument", "set_minimize_to_tray", { enabled: "yes" },
      "invalid args `enabled` for command `set_minimize_to_tray`: expected a boolean, got a string"],
  ];
  for (const [title, command, args, error] of refusals) {
    test(title, async () => {
      assert.deepEqual(await host.invoke(command, args), { ok: false, value: error });
    });
  }

  test("a wrong argument type leaves the flag unchanged", async () => {
    assert.deepEqual(await host.invoke("get_minimize_to_tray", {}), { ok: true, value: true });
  });

  test("calls made at once are all answered, in order", async () => {
    const answers = await host.evaluate(`Promise.all([1, 2, 3, 4, 5].map((n) =>
      window.__VERIV__.invoke("plugin:event|emit", { event: "n" + n }).then(() => n)))`);
    assert.deepEqual(answers, [1, 2, 3, 4, 5]);
  });
});

describe("own commands", () => {
  test("the machine identifier is 16 lower-case hex digits and stable", async () => {
    const first = await host.invoke("get_hardware_id", { unexpected: 1 });
    const second = await host.invoke("get_hardware_id");
    assert.equal(first.ok, true);
    assert.match(first.value, /^[0-9a-f]{16}$/);
    assert.deepEqual(second, first);
  });

  test("set_minimize_to_tray saves the file and answers its path", async () => {
    const answer = await host.invoke("set_minimize_to_tray", { enabled: false });
    assert.deepEqual(answer, { ok: true, value: `OK: saved to ${profile.settingsFile}` });
    assert.equal(readFileSync(profile.settingsFile, "utf8"), "false");
    assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: false });
    await host.invoke("set_minimize_to_tray", { enabled: true });
    assert.equal(readFileSync(profile.settingsFile, "utf8"), "true");
  });

  test("open_url refuses schemes outside the opener scope", async () => {
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "veriv://app/index.html"]) {
      assert.deepEqual(await host.invoke("open_url", { url }), { ok: false, value: `Not allowed to open url ${url}` });
    }
  });
});

describe("facilities", () => {
  test("window set_title changes the window's title", async () => {
    assert.deepEqual(await host.invoke("plugin:window|set_title", { label: "main", value: "Velmora | Клуб" }), { ok: true, value: null });
    const window = await host.mainWindow();
    await waitFor("the new title", async () => (await display.xdotool("getwindowname", window)).trim() === "Velmora | Клуб");
    assert.deepEqual(await host.invoke("plugin:window|title", { label: "main" }), { ok: true, value: "Velmora | Клуб" });
    assert.deepEqual(await host.invoke("plugin:window|inner_size", { label: "main" }), { ok: true, value: { width: 900, height: 650 } });
  });

  test("fs reads the provisioning file in the scope", async () => {
    const read = await host.invoke("plugin:fs|read_text_file", { path: "Velmora Vede/config.json", options: { baseDir: 14 } });
    assert.equal(read.ok, true);
    assert.deepEqual(JSON.parse(new TextDecoder().decode(new Uint8Array(read.value))), { serverUrl: "http://127.0.0.1:3003", vedeName: "Клуб" });
    assert.deepEqual(await host.invoke("plugin:fs|exists", { path: "Velmora Vede/config.json", options: { baseDir: 14 } }), { ok: true, value: true });
  });

  test("fs refuses paths outside the scope and touches nothing", async () => {
    const outside = [
      ["secret.txt", "read_text_file"],
      ["Velmora Vede/../secret.txt", "read_text_file"],
      [join(profile.appData, "secret.txt"), "read_file"],
      ["Velmora/../secret.txt", "remove"],
    ];
    for (const [path, operation] of outside) {
      const options = path.startsWith("/") ? {} : { baseDir: 14 };
      const answer = await host.invoke(`plugin:fs|${operation}`, { path, options });
      assert.equal(answer.ok, false, `${operation} ${path}`);
      assert.match(answer.value, /^forbidden path: /);
    }
    assert.equal(readFileSync(join(profile.appData, "secret.txt"), "utf8"), "not for documents");
  });

  test("fs reads what may keep it waiting off the UI thread, and refuses a file past 16 MiB", { timeout: 60000 }, async () => {
    const options = { baseDir: 14 };
    await mkdir(join(profile.appData, "Velmora"), { recursive: true });
    const pipe = join(profile.appData, "Velmora/slow.pipe");
    execFileSync("mkfifo", [pipe]);
    // The read waits until a writer opens the pipe; meanwhile the window goes on answering calls.
    await host.bridgeReady();
    await host.evaluate(`(window.slowRead = window.__VERIV__.invoke("plugin:fs|read_file",
      { path: "Velmora/slow.pipe", options: { baseDir: 14 } }), true)`);
    assert.equal((await host.invoke("plugin:os|hostname", {})).ok, true);
    // Opening without waiting succeeds once the host holds the pipe open for reading.
    const writer = await waitFor("the host reading the pipe", () =>
      open(pipe, constants.O_WRONLY | constants.O_NONBLOCK).catch(() => null),
    );
    await writer.write("ответ");
    await writer.close();
    assert.equal(await host.evaluate("window.slowRead.then((bytes) => new TextDecoder().decode(new Uint8Array(bytes)))"), "ответ");

    const big = await profile.writeAppData("Velmora/big.bin", Buffer.alloc(16 * 1024 * 1024 + 1));
    assert.deepEqual(await host.invoke("plugin:fs|read_file", { path: "Velmora/big.bin", options }), {
      ok: false,
      value: `failed to read ${big}: the file holds 16777217 bytes, more than the 16777216 a read may answer`,
    });
  });

  test("fs writes, lists and removes inside the scope", async () => {
    const options = { baseDir: 14 };
    assert.equal((await host.invoke("plugin:fs|mkdir", { path: "Velmora/cache", options: { ...options, recursive: true } })).ok, true);
    assert.equal((await host.invoke("plugin:fs|write_text_file", { path: "Velmora/cache/a.txt", data: "привет", options })).ok, true);
    assert.equal(readFileSync(join(profile.appData, "Velmora/cache/a.txt"), "utf8"), "привет");
    const listing = await host.invoke("plugin:fs|read_dir", { path: "Velmora/cache", options });
    assert.deepEqual(listing.value.map((e) => e.name), ["a.txt"]);
    assert.equal((await host.invoke("plugin:fs|remove", { path: "Velmora/cache", options: { ...options, recursive: true } })).ok, true);
    assert.equal(existsSync(join(profile.appData, "Velmora/cache")), false);
  });

  test("app, os and autostart answer", async () => {
    assert.deepEqual(await host.invoke("plugin:app|name"), { ok: true, value: "Velmora Vede Veriv" });
    assert.deepEqual(await host.invoke("plugin:app|version"), { ok: true, value: productVersion });
    assert.deepEqual(await host.invoke("plugin:app|identifier"), { ok: true, value: appId });
    const hostname = await host.invoke("plugin:os|hostname");
    assert.equal(hostname.ok, true);
    assert.ok(hostname.value.length > 0);

    const entry = join(profile.configHome, "autostart", `${appId}.desktop`);
    assert.deepEqual(await host.invoke("plugin:autostart|is_enabled"), { ok: true, value: false });
    assert.equal((await host.invoke("plugin:autostart|enable")).ok, true);
    const text = readFileSync(entry, "utf8");
    assert.match(text, /^Exec=".*velmora-vede-veriv" --minimized$/m);
    assert.ok(text.split("\n").includes(`Icon=${appId}`), text);
    assert.deepEqual(await host.invoke("plugin:autostart|is_enabled"), { ok: true, value: true });
    assert.equal((await host.invoke("plugin:autostart|disable")).ok, true);
    assert.equal(existsSync(entry), false);
  });

  test("events reach listeners as {event, id, payload} until unlisten", async () => {
    const received = await host.evaluate(`(async () => {
      const bridge = window.__VERIV__;
      const got = [];
      const handler = bridge.callback((message) => got.push(message));
      const id = await bridge.invoke("plugin:event|listen", { event: "club-changed", target: { kind: "Any" }, handler });
      await bridge.invoke("plugin:event|emit", { event: "club-changed", payload: { n: 1 } });
      await bridge.invoke("plugin:event|emit_to", { target: { kind: "WebviewWindow", label: "main" }, event: "club-changed", payload: 2 });
      await bridge.invoke("plugin:event|unlisten", { event: "club-changed", eventId: id });
      await bridge.invoke("plugin:event|emit", { event: "club-changed", payload: 3 });
      await new Promise((r) => setTimeout(r, 200));
      return { id, got };
    })()`);
    assert.deepEqual(received.got, [
      { event: "club-changed", id: received.id, payload: { n: 1 } },
      { event: "club-changed", id: received.id, payload: 2 },
    ]);
  });

  test("a global shortcut sends Pressed and Released to its channel", async () => {
    await host.evaluate(`(async () => {
      window.shortcutMessages = [];
      const handler = window.__VERIV__.callback((m) => window.shortcutMessages.push(m));
      await window.__VERIV__.invoke("plugin:global-shortcut|register", { shortcuts: ["Control+Shift+F9"], handler });
    })()`);
    assert.deepEqual(await host.invoke("plugin:global-shortcut|is_registered", { shortcut: "ctrl+shift+f9" }), { ok: true, value: true });
    await display.xdotool("key", "ctrl+shift+F9");
    const messages = await waitFor("the shortcut's messages", async () => {
      const got = await host.evaluate("window.shortcutMessages");
      return got.length >= 2 ? got : null;
    });
    assert.deepEqual(messages.map((m) => [m.shortcut, m.state]), [["Control+Shift+F9", "Pressed"], ["Control+Shift+F9", "Released"]]);
    assert.equal(typeof messages[0].id, "number");
    assert.equal((await host.invoke("plugin:global-shortcut|unregister", { shortcuts: ["Control+Shift+F9"] })).ok, true);
    assert.deepEqual(await host.invoke("plugin:global-shortcut|is_registered", { shortcut: "ctrl+shift+f9" }), { ok: true, value: false });
  });

  test("the lock keys the client sends register, and Caps Lock reaches its channel", async () => {
    const keys = ["CapsLock", "NumLock", "ScrollLock", "Pause", "PrintScreen"];
    const answers = await host.evaluate(`(async () => {
      window.lockMessages = [];
      const handler = window.__VERIV__.callback((m) => window.lockMessages.push(m.state));
      const answers = [];
      for (const shortcut of ${JSON.stringify(keys)}) {
        answers.push(await window.__VERIV__.invoke("plugin:global-shortcut|register", { shortcuts: [shortcut], handler })
          .then(() => "registered", (error) => error));
      }
      return answers;
    })()`);
    assert.deepEqual(answers, keys.map(() => "registered"));
    // Twice, so the display's Caps Lock ends as it began.
    await display.xdotool("key", "Caps_Lock", "Caps_Lock");
    const states = await waitFor("Caps Lock's messages", async () => {
      const got = await host.evaluate("window.lockMessages");
      return got.length >= 4 ? got : null;
    });
    assert.deepEqual(states, ["Pressed", "Released", "Pressed", "Released"]);
    assert.equal((await host.invoke("plugin:global-shortcut|unregister", { shortcuts: keys })).ok, true);
  });
});

describe("other documents", () => {
  test("the overlay document holds no permission", async () => {
    const overlay = await host.connect("/overlay.html");
    assert.equal(await host.evaluate("window.__VERIV__.label", overlay), "mute-overlay");
    assert.deepEqual(await host.invoke("plugin:window|set_title", { label: "main", value: "x" }, overlay), {
      ok: false,
      value: "Command plugin:window|set_title not allowed by ACL",
    });
  });
});
