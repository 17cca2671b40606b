// The bridge's page script on a fake channel: queued calls, answers, the time limit, a missing host object,
// and ids that a later document of the same window cannot share.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { webcrypto } from "node:crypto";
import { runInNewContext } from "node:vm";

const source = readFileSync(new URL("../page/bridge.js", import.meta.url), "utf8");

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

/**
 * Runs the script in a fresh window. `objects` is what the channel publishes (undefined: no transport at
 * all); the channel comes up when `open()` is called.
 */
function loadDocument(objects, clock = fakeClock()) {
  const listeners = {};
  const window = {
    crypto: webcrypto,
    addEventListener: (type, listener) => (listeners[type] ??= []).push(listener),
    /** Dispatches an event to the window's listeners, as the engine does after the page's own. */
    dispatch: (type, event) => (listeners[type] ?? []).forEach((listener) => listener(event)),
  };
  if (objects !== undefined) window.qt = { webChannelTransport: {} };
  let ready = null;
  class QWebChannel {
    constructor(transport, callback) {
      assert.equal(transport, window.qt.webChannelTransport);
      ready = () => callback({ objects });
    }
  }
  const timers = { setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout };
  const location = { href: "veriv://app/index.html", protocol: "veriv:", host: "app" };
  const context = { window, QWebChannel, Element: FakeElement, URL, location };
  runInNewContext(`(${source.trim().replace(/;$/, "")})(QWebChannel, "main")`, { ...context, ...timers });
  return { bridge: window.__VERIV__, open: () => ready(), clock, window };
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

  test("a missing host object rejects the waiting calls and every later one", async () => {
    const { bridge, open } = loadDocument({});
    const waiting = settle(bridge.invoke("get_minimize_to_tray"));
    open();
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
    let outcome = null;
    settle(bridge.invoke("plugin:fs|read_text_file", { path: "x" })).then((o) => (outcome = o));
    clock.tick(29999);
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(outcome, null);
    clock.tick(1);
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(outcome, { ok: false, value: "the host did not answer plugin:fs|read_text_file within 30 s" });
    host.answer(host.calls[0].id, true, [1, 2, 3]);
    assert.deepEqual(outcome, { ok: false, value: "the host did not answer plugin:fs|read_text_file within 30 s" });
  });

  test("an answer or a channel message for an earlier document of the window finds nothing in the next", async () => {
    const earlierHost = fakeHost();
    const earlier = loadDocument({ host: earlierHost });
    earlier.open();
    earlier.bridge.invoke("get_hardware_id");
    const earlierCall = earlierHost.calls[0].id;
    const earlierCallback = earlier.bridge.callback(() => {});

    // The window's next document: the host object now talks to it alone.
    const host = fakeHost();
    const later = loadDocument({ host });
    later.open();
    const heard = [];
    const laterCallback = later.bridge.callback((message) => heard.push(message));
    let outcome = null;
    settle(later.bridge.invoke("get_hardware_id")).then((o) => (outcome = o));
    const laterCall = host.calls[0].id;

    for (const id of [earlierCall, laterCall, earlierCallback, laterCallback]) assert.ok(Number.isSafeInteger(id));
    assert.notEqual(laterCall, earlierCall);
    assert.notEqual(laterCallback, earlierCallback);
    host.answer(earlierCall, true, "stale");
    host.delivered.fire(JSON.stringify({ callback: earlierCallback, message: "stale" }));
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(outcome, null);
    assert.deepEqual(heard, []);
    host.answer(laterCall, true, "fresh");
    host.delivered.fire(JSON.stringify({ callback: laterCallback, message: "fresh" }));
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(outcome, { ok: true, value: "fresh" });
    assert.deepEqual(heard, ["fresh"]);
  });

  test("the player's click on a link out of the application goes to the opener, and nothing else does", () => {
    const host = fakeHost();
    const { window, open } = loadDocument({ host });
    open();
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
      window.dispatch("click", event);
      const expected = opened ? [{ command: "plugin:opener|open_url", url: event.target.href }] : [];
      assert.deepEqual(host.calls.map((c) => ({ command: c.command, url: c.args.url })), expected, title);
      assert.equal(event.defaultPrevented, opened, title);
    }
  });
});
