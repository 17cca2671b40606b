// What a document cannot do in the real program: leave the application's documents, run inline script,
// read files, take the whole keyboard, reach the host object's own members; and what its bridge does when
// the host object is missing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { chmod, mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Display, Host, Profile, sleep, waitFor } from "../lib/host.mjs";

let display;
let profile;
let host;
let server;
let base;
const requests = [];
let openedFile;

/** The addresses the system's URL handler was given (a stand-in xdg-open records them). */
const opened = () => (existsSync(openedFile) ? readFileSync(openedFile, "utf8").split("\n").filter(Boolean) : []);

before(async () => {
  server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Content-Type", "text/html");
    response.end("<title>elsewhere</title>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  display = await Display.start({ tray: false });
  profile = await Profile.create();
  // The system's URL handler is a stand-in that records what it is given, and opens nothing.
  const bin = join(profile.dir, "bin");
  openedFile = join(profile.dir, "opened.txt");
  await mkdir(bin);
  await writeFile(join(bin, "xdg-open"), `#!/bin/sh\necho "$1" >> ${JSON.stringify(openedFile)}\n`);
  await chmod(join(bin, "xdg-open"), 0o755);
  host = await Host.launch(display, profile, { env: { PATH: `${bin}:${process.env.PATH}` } });
  await host.bridgeReady();
  // A mark on the document: it survives only as long as the document does.
  await host.evaluate("window.stillHere = true");
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
  server?.close();
});

/** The window still shows the same application document, and its commands still answer. */
async function assertStillOnTheApplication() {
  assert.deepEqual(await host.evaluate("({ origin: location.origin, mark: window.stillHere === true })"), {
    origin: "veriv://app",
    mark: true,
  });
  // No notification area on this display: a close would end the program, and the answer says so.
  assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: false });
}

describe("the window stays on the application's documents", () => {
  const attempts = [
    ["a navigation by script", (url) => host.evaluate(`location.href = ${JSON.stringify(url)}; true`)],
    [
      "a form posted to another origin",
      (url) =>
        host.evaluate(`(() => {
          const form = document.createElement("form");
          form.method = "post";
          form.action = ${JSON.stringify(url)};
          document.body.append(form);
          form.submit();
          return true;
        })()`),
    ],
    ["a navigation the engine is asked for", async (url) => (await host.main()).Page.navigate({ url })],
    ["a file URL opened by script", () => host.evaluate(`location.assign("file:///etc/hostname"); true`)],
  ];
  for (const [title, attempt] of attempts) {
    test(`${title} goes nowhere`, async () => {
      const url = `${base}/${title.replaceAll(" ", "-")}`;
      await attempt(url);
      await sleep(1500);
      await assertStillOnTheApplication();
      assert.deepEqual(requests, []);
      assert.deepEqual(opened(), [], "nothing was handed to the system's browser");
    });
  }

  test("a URL dropped on the window goes nowhere", async () => {
    const client = await host.main();
    const url = `${base}/dropped`;
    const data = { items: [{ mimeType: "text/uri-list", data: url }, { mimeType: "text/plain", data: url }], dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) {
      await client.Input.dispatchDragEvent({ type, x: 400, y: 300, data });
    }
    await sleep(1500);
    await assertStillOnTheApplication();
    assert.deepEqual(requests, []);
    assert.deepEqual(opened(), []);
  });
});

describe("web links", () => {
  /** Puts a link to `url` over the top left corner of the document. */
  const placeLink = (url) =>
    host.evaluate(`(() => {
      const link = document.createElement("a");
      link.id = "test-link";
      link.href = ${JSON.stringify(url)};
      link.textContent = "link";
      Object.assign(link.style, { position: "fixed", left: "0", top: "0", width: "200px", height: "100px",
        zIndex: "2147483647", display: "block", background: "white" });
      document.getElementById("test-link")?.remove();
      document.body.append(link);
      return true;
    })()`);

  test("the player's click on a web link hands it to the system's browser; the window stays", async () => {
    const url = `${base}/clicked`;
    await placeLink(url);
    const client = await host.main();
    for (const type of ["mousePressed", "mouseReleased"]) {
      await client.Input.dispatchMouseEvent({ type, x: 50, y: 50, button: "left", clickCount: 1 });
    }
    await waitFor("the link handed to the system's browser", () => opened().includes(url), { timeout: 10000 });
    await assertStillOnTheApplication();
    assert.deepEqual(requests, []);
  });

  test("a script's click or window.open hands nothing out", async () => {
    const before = opened().length;
    const url = `${base}/scripted`;
    await placeLink(url);
    await host.evaluate(`document.getElementById("test-link").click(); window.open(${JSON.stringify(url)}); true`);
    await sleep(1500);
    assert.equal(opened().length, before);
    await assertStillOnTheApplication();
    assert.deepEqual(requests, []);
  });
});

describe("the documents' content security policy", () => {
  test("an inline script or handler injected into the main document does not run", async () => {
    const ran = await host.evaluate(`new Promise((resolve) => {
      window.ran = [];
      const script = document.createElement("script");
      script.textContent = "window.ran.push('script')";
      document.body.append(script);
      const image = document.createElement("img");
      image.setAttribute("onerror", "window.ran.push('handler')");
      image.src = "/no-such-image.png";
      document.body.append(image);
      setTimeout(() => resolve(window.ran), 500);
    })`);
    assert.deepEqual(ran, []);
  });

  test("the overlay document runs no inline script either, but its own", async () => {
    const overlay = await host.connect("/overlay.html");
    const result = await host.evaluate(
      `(() => {
        window.ran = false;
        const script = document.createElement("script");
        script.textContent = "window.ran = true";
        document.body.append(script);
        return { ran: window.ran, own: typeof window.showOverlay };
      })()`,
      overlay,
    );
    assert.deepEqual(result, { ran: false, own: "function" });
  });

  test("the documents cannot read local files", async () => {
    // A one-pixel PNG on the disk.
    const picture = join(profile.dir, "pixel.png");
    await writeFile(picture, Buffer.from(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64"));
    const outcome = await host.evaluate(`(async () => {
      const image = await new Promise((resolve) => {
        const element = document.createElement("img");
        element.onload = () => resolve("read");
        element.onerror = () => resolve("refused");
        element.src = ${JSON.stringify(`file://${picture}`)};
      });
      const request = await new Promise((resolve) => {
        const xhr = new XMLHttpRequest();
        xhr.open("GET", ${JSON.stringify(`file://${picture}`)});
        xhr.onload = () => resolve("read");
        xhr.onerror = () => resolve("refused");
        try { xhr.send(); } catch { resolve("refused"); }
      });
      return { image, request };
    })()`);
    assert.deepEqual(outcome, { image: "refused", request: "refused" });
  });

  test("requests still reach servers by http", async () => {
    const answer = await host.evaluate(`fetch(${JSON.stringify(`${base}/api`)}).then((r) => r.status)`);
    assert.equal(answer, 200);
    requests.length = 0;
  });
});

describe("global shortcuts", () => {
  test("a window holds at most eight, the client's own among them", async () => {
    const keys = ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"];
    const answers = await host.evaluate(`(async () => {
      const handler = window.__VERIV__.callback(() => {});
      const answers = [];
      for (const shortcut of ${JSON.stringify(keys)}) {
        answers.push(await window.__VERIV__.invoke("plugin:global-shortcut|register", { shortcuts: ["Ctrl+Alt+" + shortcut], handler })
          .then(() => "registered", (error) => error));
      }
      return answers;
    })()`);
    const taken = answers.filter((answer) => answer === "registered").length;
    // The client holds its mute and deafen shortcuts; the rest of the eight places are the test's.
    assert.ok(taken >= 6 && taken < 9, answers.join(", "));
    assert.deepEqual(answers.slice(taken), keys.slice(taken).map(() => "too many shortcuts: a window may register at most 8"));
    const all = keys.map((key) => `Ctrl+Alt+${key}`);
    assert.equal((await host.invoke("plugin:global-shortcut|unregister", { shortcuts: all })).ok, true);
  });
});

describe("the host object", () => {
  test("stays out of the document's reach: the document sees its bridge's four members, and calls answer", async () => {
    const seen = await host.evaluate(`(() => {
      const frame = document.createElement("iframe");
      document.body.append(frame);
      const frameQt = frame.contentWindow ? typeof frame.contentWindow.qt : "no window";
      frame.remove();
      const holders = Object.getOwnPropertyNames(window).filter((name) => {
        try {
          const value = window[name];
          return !!value && typeof value === "object" && ["objectName", "objectNameChanged", "destroyed", "deleteLater"].some((member) => member in value);
        } catch {
          return false;
        }
      });
      return {
        qt: typeof window.qt,
        frameQt,
        bridge: Object.getOwnPropertyNames(window.__VERIV__).sort(),
        inherited: ["objectName", "objectNameChanged", "destroyed", "deleteLater", "attach", "answered"].filter((member) => member in window.__VERIV__),
        holders,
      };
    })()`);
    assert.deepEqual(seen, {
      qt: "undefined",
      frameQt: "undefined",
      bridge: ["callback", "invoke", "label", "uncallback"],
      inherited: [],
      holders: [],
    });
    assert.deepEqual(await host.invoke("get_minimize_to_tray"), { ok: true, value: false });

    // The channel is there all the same, in the document's isolated world.
    const client = await host.main();
    const contexts = [];
    client.Runtime.executionContextCreated(({ context }) => contexts.push(context));
    await client.Runtime.disable();
    await client.Runtime.enable();
    const isolated = contexts.filter((context) => context.auxData?.type === "isolated");
    assert.ok(isolated.length > 0, "the document has an isolated world");
    const transports = [];
    for (const context of isolated) {
      const { result } = await client.Runtime.evaluate({
        contextId: context.id,
        expression: "typeof (window.qt && window.qt.webChannelTransport)",
        returnByValue: true,
      });
      transports.push(result.value);
    }
    assert.ok(transports.includes("object"), transports.join(", "));
  });
});

describe("the bridge without its host object", () => {
  test("calls made while the host object is absent reject at once", async () => {
    const client = await host.main();
    await client.Page.enable();
    // A stand-in for the isolated world's relay whose channel publishes no host object: it answers the
    // document's bridge script before the real relay can, with a port that says so.
    const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({
      source: `(() => {
        let offered = false;
        window.addEventListener("message", (event) => {
          if (offered || event.source !== window || !event.data || event.data.veriv !== "hello") return;
          offered = true;
          window.postMessage({ veriv: "port", available: false }, "*", [new MessageChannel().port2]);
        });
      })();`,
    });
    try {
      const loaded = client.Page.loadEventFired();
      await client.Page.reload();
      await loaded;
      const started = Date.now();
      const answer = await host.invoke("get_minimize_to_tray");
      assert.deepEqual(answer, { ok: false, value: "the host bridge is not available in this document" });
      assert.ok(Date.now() - started < 5000, "the call was rejected at once, not after a time limit");
    } finally {
      await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
      const loaded = client.Page.loadEventFired();
      await client.Page.reload();
      await loaded;
    }
    await waitFor("the bridge after the reload", async () => (await host.invoke("get_minimize_to_tray")).ok);
  });
});
