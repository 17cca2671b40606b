// The bridge's page scripts on a fake channel: the document's script (bridge.ts) with its relay in the isolated
// world (relay.ts) between it and the host object: queued calls, answers, the time limit, a missing host
// object, ids that a later document of the same window cannot share, and a relay that hands the document
// nothing of the host object but its two calls.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { webcrypto } from "node:crypto";
import { runInNewContext } from "node:vm";

// The scripts as the client's build makes them (client/bridge/, npm run build) and the host embeds them.
const built = process.env.VERIV_BRIDGE_DIST ?? fileURLToPath(new URL("../../../client/dist-bridge", import.meta.url));
const source = readFileSync(join(built, "bridge.js"), "utf8");
const relaySource = readFileSync(join(built, "relay.js"), "utf8");
const asExpression = (text) => `(${text.trim().replace(/;$/, "")})`;

/** A fake host object as QWebChannel publishes it: records invocations, answers when told. */
function fakeHost() {
  const signal = () => {
    const handlers = [];
    return { connect: (fn) => handlers.push(fn), fire: (text) => handlers.forEach((fn) => fn(text)) };
  };
  const host = {
    calls: [],
    attached: 0,
    answered: signal(),
    delivered: signal(),
    attach() {
      host.attached += 1;
    },
    invoke(id, command, args) {
      host.calls.push({ id, command, args: JSON.parse(args) });
    },
    answer(id, ok, value) {
      host.answered.fire(JSON.stringify({ id, ok, value }));
    },
  };
  return host;
}

/** Timers of the page that run only when the test moves the clock on. */
function fakeClock() {
  let now = 0;
  let nextId = 1;
  const due = new Map();
  return {
    setTimeout(fn, ms) {
      const id = nextId++;
      due.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimeout(id) {
      due.delete(id);
    },
    /** Moves the clock on by `ms`, running every timer that falls due on the way, in order. */
    tick(ms) {
      const end = now + ms;
      for (;;) {
        const [id, timer] = [...due.entries()].sort((a, b) => a[1].at - b[1].at)[0] ?? [];
        if (!timer || timer.at > end) break;
        due.delete(id);
        now = timer.at;
        timer.fn();
      }
      now = end;
    },
  };
}

/** Lets queued window messages and port messages through. */
async function flush() {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
}

/** A message port pair as the engine's MessageChannel gives it; messages arrive on a later turn. */
class FakeMessageChannel {
  constructor() {
    const end = () => ({
      onmessage: null,
      closed: false,
      postMessage(data) {
        const other = this.other;
        setImmediate(() => !this.closed && !other.closed && other.onmessage?.({ data }));
      },
      close() {
        this.closed = true;
      },
    });
    this.port1 = end();
    this.port2 = end();
    this.port1.other = this.port2;
    this.port2.other = this.port1;
  }
}

/**
 * One window as its two worlds see it: each world has a global of its own, and both share the window's
 * message events (postMessage reaches the listeners of both, in the order they were added).
 */
function sharedWindow() {
  const listeners = [];
  const world = (extra) => {
    const global = {
      ...extra,
      addEventListener: (type, listener) => listeners.push({ type, listener, global }),
      postMessage: (data, _origin, ports = []) => setImmediate(() => dispatch("message", { data, ports })),
    };
    return global;
  };
  function dispatch(type, event) {
    let stopped = false;
    event.stopImmediatePropagation = () => (stopped = true);
    for (const { type: wanted, listener, global } of [...listeners]) {
      if (stopped) break;
      if (wanted !== type) continue;
      // The same window, as each world's own global sees it.
      event.source = global;
      listener(event);
    }
  }
  return { world, dispatch };
}

/**
 * Runs the scripts in a fresh window. `objects` is what the channel publishes (undefined: no transport at
 * all); the channel comes up when `open()` is called. `relay: false` leaves the isolated world's relay out.
 */
function loadDocument(objects, clock = fakeClock(), { relay = true } = {}) {
  const shared = sharedWindow();
  const timers = { setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout };
  const isolated = shared.world({});
  if (objects !== undefined) isolated.qt = { webChannelTransport: {} };
  let ready = null;
  class QWebChannel {
    constructor(transport, callback) {
      assert.equal(transport, isolated.qt.webChannelTransport);
      ready = () => callback({ objects });
    }
  }
  const window = shared.world({ crypto: webcrypto });
  const location = { href: "veriv://app/index.html", protocol: "veriv:", host: "app" };
  const context = { window, Element: FakeElement, URL, location };
  runInNewContext(`${asExpression(source)}("main")`, { ...context, ...timers });
  const installRelay = () =>
    runInNewContext(`${asExpression(relaySource)}(QWebChannel)`, {
      window: isolated,
      QWebChannel,
      MessageChannel: FakeMessageChannel,
      ...timers,
    });
  const installed = relay ? installRelay() : null;
  return {
    bridge: window.__VERIV__,
    open: () => ready(),
    clock,
    window,
    installed,
    installRelay,
    dispatch: shared.dispatch,
  };
}

/** An element inside a link (or not), as a click's target. */
class FakeElement {
  constructor(href) {
    this.href = href;
  }
  closest(selector) {
    assert.equal(selector, "a[href]");
    return this.href === null ? null : this;
  }
}

/** A click event; `defaultPrevented` reads what the listeners did. */
function click(target, { isTrusted = true, button = 0 } = {}) {
  const event = { target, isTrusted, button, defaultPrevented: false };
  event.preventDefault = () => (event.defaultPrevented = true);
  return event;
}

const settle = (promise) => promise.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));

describe("the bridge page script", () => {
  test("calls made before the channel is up go out once the host object is attached", async () => {
    const host = fakeHost();
    const { bridge, open, clock } = loadDocument({ host });
    const first = settle(bridge.invoke("get_hardware_id"));
    const second = settle(bridge.invoke("set_minimize_to_tray", { enabled: false }));
    clock.tick(10);
    open();
    await flush();
    assert.equal(host.attached, 1);
    assert.deepEqual(host.calls.map((c) => [c.command, c.args]), [
      ["get_hardware_id", {}],
      ["set_minimize_to_tray", { enabled: false }],
    ]);
    host.answer(host.calls[1].id, false, "no");
    host.answer(host.calls[0].id, true, "0123456789abcdef");
    assert.deepEqual(await first, { ok: true, value: "0123456789abcdef" });
    assert.deepEqual(await second, { ok: false, value: "no" });
  });

  test("calls made at once settle each with its own answer, in the order the host answers them", async () => {
    const host = fakeHost();
    const { bridge, open } = loadDocument({ host });
    open();
    await flush();
    const settled = [];
    const calls = ["first", "second", "third"].map((name) =>
      settle(bridge.invoke("get_hardware_id", { name })).then((outcome) => settled.push([name, outcome])),
    );
    await flush();
    assert.deepEqual(host.calls.map((c) => c.args.name), ["first", "second", "third"]);
    host.answer(host.calls[2].id, true, "third's");
    host.answer(host.calls[0].id, false, "first's");
    host.answer(host.calls[1].id, true, "second's");
    await flush();
    await Promise.all(calls);
    assert.deepEqual(settled, [
      ["third", { ok: true, value: "third's" }],
      ["first", { ok: false, value: "first's" }],
      ["second", { ok: true, value: "second's" }],
    ]);
  });

  test("a once-callback hears one message, a lasting one every message until it is dropped", async () => {
    const host = fakeHost();
    const { bridge, open } = loadDocument({ host });
    open();
    await flush();
    const heard = [];
    const once = bridge.callback((message) => heard.push(["once", message]), true);
    const lasting = bridge.callback((message) => heard.push(["lasting", message]));
    const deliver = (callback, message) => host.delivered.fire(JSON.stringify({ callback, message }));
    deliver(once, 1);
    deliver(lasting, 1);
    deliver(once, 2);
    deliver(lasting, 2);
    await flush();
    bridge.uncallback(lasting);
    deliver(lasting, 3);
    await flush();
    assert.deepEqual(heard, [
      ["once", 1],
      ["lasting", 1],
      ["lasting", 2],
    ]);
  });

  test("a missing host object rejects the waiting calls and every later one", async () => {
    const { bridge, open } = loadDocument({});
    const waiting = settle(bridge.invoke("get_minimize_to_tray"));
    open();
    await flush();
    const unavailable = { ok: false, value: "the host bridge is not available in this document" };
    assert.deepEqual(await waiting, unavailable);
    assert.deepEqual(await settle(bridge.invoke("get_minimize_to_tray")), unavailable);
  });

  test("a document without the channel transport rejects its calls after five seconds", async () => {
    const { bridge, clock } = loadDocument(undefined);
    const waiting = settle(bridge.invoke("get_minimize_to_tray"));
    clock.tick(5010);
    assert.deepEqual(await waiting, { ok: false, value: "the host bridge is not available in this document" });
  });

  test("a call the host does not answer rejects after its time limit, and a late answer changes nothing", async () => {
    const host = fakeHost();
    const { bridge, open, clock } = loadDocument({ host });
    open();
    await flush();
    let outcome = null;
    settle(bridge.invoke("plugin:fs|read_text_file", { path: "x" })).then((o) => (outcome = o));
    await flush();
    clock.tick(29999);
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(outcome, null);
    clock.tick(1);
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(outcome, { ok: false, value: "the host did not answer plugin:fs|read_text_file within 30 s" });
    host.answer(host.calls[0].id, true, [1, 2, 3]);
    await flush();
    assert.deepEqual(outcome, { ok: false, value: "the host did not answer plugin:fs|read_text_file within 30 s" });
  });

  test("an answer or a channel message for an earlier document of the window finds nothing in the next", async () => {
    const earlierHost = fakeHost();
    const earlier = loadDocument({ host: earlierHost });
    earlier.open();
    await flush();
    earlier.bridge.invoke("get_hardware_id");
    await flush();
    const earlierCall = earlierHost.calls[0].id;
    const earlierCallback = earlier.bridge.callback(() => {});

    // The window's next document: the host object now talks to it alone.
    const host = fakeHost();
    const later = loadDocument({ host });
    later.open();
    await flush();
    const heard = [];
    const laterCallback = later.bridge.callback((message) => heard.push(message));
    let outcome = null;
    settle(later.bridge.invoke("get_hardware_id")).then((o) => (outcome = o));
    await flush();
    const laterCall = host.calls[0].id;

    for (const id of [earlierCall, laterCall, earlierCallback, laterCallback]) assert.ok(Number.isSafeInteger(id));
    assert.notEqual(laterCall, earlierCall);
    assert.notEqual(laterCallback, earlierCallback);
    host.answer(earlierCall, true, "stale");
    host.delivered.fire(JSON.stringify({ callback: earlierCallback, message: "stale" }));
    await flush();
    assert.equal(outcome, null);
    assert.deepEqual(heard, []);
    host.answer(laterCall, true, "fresh");
    host.delivered.fire(JSON.stringify({ callback: laterCallback, message: "fresh" }));
    await flush();
    assert.deepEqual(outcome, { ok: true, value: "fresh" });
    assert.deepEqual(heard, ["fresh"]);
  });

  test("the player's click on a link out of the application goes to the opener, and nothing else does", async () => {
    const host = fakeHost();
    const { dispatch, open } = loadDocument({ host });
    open();
    await flush();
    const cases = [
      ["a web link", click(new FakeElement("https://example.org/x")), true],
      ["a mail link", click(new FakeElement("mailto:club@example.org")), true],
      ["a link to the application's own document", click(new FakeElement("veriv://app/index.html#room")), false],
      ["a script's click", click(new FakeElement("https://example.org/x"), { isTrusted: false }), false],
      ["a middle click", click(new FakeElement("https://example.org/x"), { button: 1 }), false],
      ["a click outside any link", click(new FakeElement(null)), false],
    ];
    for (const [title, event, opened] of cases) {
      host.calls.length = 0;
      dispatch("click", event);
      await flush();
      const expected = opened ? [{ command: "plugin:opener|open_url", url: event.target.href }] : [];
      assert.deepEqual(host.calls.map((c) => ({ command: c.command, url: c.args.url })), expected, title);
      assert.equal(event.defaultPrevented, opened, title);
    }
  });
});

describe("the relay in the isolated world", () => {
  test("a relay set up after the document started still carries the calls made before", async () => {
    const host = fakeHost();
    const { bridge, open, installRelay } = loadDocument({ host }, fakeClock(), { relay: false });
    const waiting = settle(bridge.invoke("get_minimize_to_tray"));
    assert.equal(installRelay(), true);
    assert.equal(installRelay(), false, "a second setup finds the relay there");
    open();
    await flush();
    assert.equal(host.attached, 1);
    assert.deepEqual(host.calls.map((c) => c.command), ["get_minimize_to_tray"]);
    host.answer(host.calls[0].id, true, false);
    assert.deepEqual(await waiting, { ok: true, value: false });
  });

  test("the document gets a port with the two calls on it, and nothing else of the host object", async () => {
    // The host object as Qt publishes it: the bridge's members beside a QObject's own.
    const host = fakeHost();
    const touched = [];
    host.objectName = "host";
    host.objectNameChanged = { connect: () => touched.push("objectNameChanged") };
    host.destroyed = { connect: () => touched.push("destroyed") };
    host.deleteLater = () => touched.push("deleteLater");
    const shared = sharedWindow();
    const clock = fakeClock();
    const isolated = shared.world({ qt: { webChannelTransport: {} } });
    let ready = null;
    class QWebChannel {
      constructor(transport, callback) {
        ready = () => callback({ objects: { host } });
      }
    }
    runInNewContext(`${asExpression(relaySource)}(QWebChannel)`, {
      window: isolated,
      QWebChannel,
      MessageChannel: FakeMessageChannel,
      setTimeout: clock.setTimeout,
      clearTimeout: clock.clearTimeout,
    });
    ready();
    // A document's world: says hello and keeps what the relay posts.
    const document = shared.world({});
    const posted = [];
    document.addEventListener("message", (event) => event.source === document && posted.push(event));
    document.postMessage({ veriv: "hello" }, "*");
    document.postMessage({ veriv: "hello" }, "*");
    await flush();
    const offers = posted.filter((event) => event.data?.veriv === "port");
    assert.equal(offers.length, 1, "one port, for the first hello");
    // Objects made in the relay's context: compared by their members.
    assert.deepEqual({ ...offers[0].data }, { veriv: "port", available: true });
    const port = offers[0].ports[0];
    const heard = [];
    port.onmessage = (event) => heard.push({ ...event.data });

    for (const message of [
      { call: "deleteLater" },
      { invoke: ["deleteLater"] },
      { invoke: [1, "get_hardware_id"] },
      { invoke: ["1", "get_hardware_id", "{}"] },
      { attach: "yes" },
      { objectName: "other" },
      "deleteLater",
      null,
    ]) {
      port.postMessage(message);
    }
    await flush();
    assert.deepEqual(host.calls, []);
    assert.equal(host.attached, 0);
    assert.deepEqual(touched, []);
    assert.equal(host.objectName, "host");

    port.postMessage({ attach: true });
    port.postMessage({ invoke: [7, "get_hardware_id", "{}"] });
    await flush();
    assert.equal(host.attached, 1);
    assert.deepEqual(host.calls, [{ id: 7, command: "get_hardware_id", args: {} }]);
    host.answer(7, true, "0123456789abcdef");
    host.delivered.fire(JSON.stringify({ callback: 3, message: "ptt-press" }));
    await flush();
    assert.deepEqual(heard, [
      { answered: JSON.stringify({ id: 7, ok: true, value: "0123456789abcdef" }) },
      { delivered: JSON.stringify({ callback: 3, message: "ptt-press" }) },
    ]);
  });

  test("the document's bridge shows only its own four members", () => {
    const { bridge } = loadDocument({ host: fakeHost() });
    assert.deepEqual(Object.getOwnPropertyNames(bridge).sort(), ["callback", "invoke", "label", "uncallback"]);
    assert.equal(bridge.label, "main");
  });
});
