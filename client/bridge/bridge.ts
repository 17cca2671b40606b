// The page side of the host bridge, in the document's own world. The document loads it as its first script
// (veriv://app/veriv-bridge.js), which the host serves as this script's function called with the window's
// label:
//   (<dist-bridge/bridge.js>)("main")
// It defines window.__VERIV__ = { invoke, callback, uncallback, label } and hands the player's clicks on
// links out of the application to the system's handler. The host object itself lives in an isolated world
// (relay.ts), which hands this script a message port with the two calls on it: the document never sees the
// channel or the host object.
import type { AnswerEnvelope, Bridge, DeliveryEnvelope, Handshake, ToRelay } from "../foundation/bridgeProtocol";

// The relay appears with the document; give up after a few seconds so no call hangs.
const RELAY_WAIT_MS = 5000;
// Every call is answered within this time, by the host or by a rejection.
const CALL_TIME_LIMIT_MS = 30000;
const UNAVAILABLE = "the host bridge is not available in this document";

interface PendingCall {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

type QueuedCall = [id: number, command: string, argsText: string];

// Ids of calls and callbacks start at a random point of their own per document, so that an answer or a
// channel message the host sends late, meant for an earlier document of this window, finds nothing here.
function firstId(): number {
  const random = new Uint32Array(1);
  window.crypto.getRandomValues(random);
  // 31 random bits above 22 bits of counter stay below 2^53, where numbers are exact.
  return (random[0] >>> 1) * 2 ** 22 + 1;
}

const isObject = (value: unknown): value is Record<string, unknown> => !!value && typeof value === "object";

export function installVerivBridge(label: string): void {
  if (window.__VERIV__) {
    return;
  }

  const pending = new Map<number, PendingCall>();
  const callbacks = new Map<number, { fn: (message: unknown) => void; once: boolean }>();
  const queued: QueuedCall[] = [];
  let nextCallId = firstId();
  let nextCallbackId = firstId();
  let send: ((call: QueuedCall) => void) | null = null;
  let unavailable: string | null = null;

  function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      if (typeof command !== "string") {
        reject("invalid command name: expected a string");
        return;
      }
      let argsText: string;
      try {
        argsText = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(`invalid args for command \`${command}\`: ${error}`);
        return;
      }
      if (unavailable !== null) {
        reject(unavailable);
        return;
      }
      const id = nextCallId++;
      const timer = setTimeout(() => {
        if (pending.delete(id)) {
          reject(`the host did not answer ${command} within ${CALL_TIME_LIMIT_MS / 1000} s`);
        }
      }, CALL_TIME_LIMIT_MS);
      pending.set(id, {
        resolve: (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      });
      if (send) {
        send([id, command, argsText]);
      } else {
        queued.push([id, command, argsText]);
      }
    });
  }

  function callback(fn: (message: unknown) => void, once = false): number {
    if (typeof fn !== "function") {
      throw new TypeError("callback expects a function");
    }
    const id = nextCallbackId++;
    callbacks.set(id, { fn, once });
    return id;
  }

  function uncallback(id: number): void {
    callbacks.delete(id);
  }

  function onAnswered(envelopeText: string): void {
    const { id, ok, value } = JSON.parse(envelopeText) as AnswerEnvelope;
    const call = pending.get(id);
    if (!call) {
      return;
    }
    pending.delete(id);
    if (ok) {
      call.resolve(value);
    } else {
      call.reject(value);
    }
  }

  function onDelivered(envelopeText: string): void {
    const { callback: id, message } = JSON.parse(envelopeText) as DeliveryEnvelope;
    const entry = callbacks.get(id);
    if (!entry) {
      return;
    }
    if (entry.once) {
      callbacks.delete(id);
    }
    entry.fn(message);
  }

  function failQueued(reason: string): void {
    unavailable = reason;
    for (const [id] of queued.splice(0)) {
      const call = pending.get(id);
      if (call) {
        pending.delete(id);
        call.reject(reason);
      }
    }
  }

  function onRelay(event: MessageEvent): void {
    const message: unknown = event.data;
    if (!isObject(message)) {
      return;
    }
    if (typeof message.answered === "string") {
      onAnswered(message.answered);
    } else if (typeof message.delivered === "string") {
      onDelivered(message.delivered);
    }
  }

  // The relay's port: the host object's calls go out through it, its answers and messages come back.
  function attach(port: MessagePort, available: boolean): void {
    clearTimeout(relayTimer);
    if (!available) {
      port.close();
      failQueued(UNAVAILABLE);
      return;
    }
    port.onmessage = onRelay;
    const post = (message: ToRelay) => port.postMessage(message);
    send = ([id, command, argsText]) => post({ invoke: [id, command, argsText] });
    post({ attach: true });
    for (const call of queued.splice(0)) {
      if (pending.has(call[0])) {
        send(call);
      }
    }
  }

  // The handshake with the relay, on the window both worlds share: this script says hello when it starts
  // and again whenever the relay says it is ready; the relay answers the first hello with its port.
  const hello = () => window.postMessage({ veriv: "hello" } satisfies Handshake, "*");
  window.addEventListener("message", (event) => {
    const message: unknown = event.data;
    if (event.source !== window || !isObject(message)) {
      return;
    }
    if (message.veriv === "ready" && send === null && unavailable === null) {
      event.stopImmediatePropagation();
      hello();
    } else if (message.veriv === "port" && event.ports.length === 1) {
      // The port is for this script alone: the document's own listeners never see it.
      event.stopImmediatePropagation();
      if (send === null && unavailable === null) {
        attach(event.ports[0], message.available === true);
      } else {
        event.ports[0].close();
      }
    }
  });
  const relayTimer = setTimeout(() => {
    if (send === null) {
      failQueued(UNAVAILABLE);
    }
  }, RELAY_WAIT_MS);

  // The player's click on a link out of the application opens it with the system's handler (the opener
  // facility checks the address); the window itself never leaves the application's documents. Only real
  // clicks count: a script's click() does not open anything.
  window.addEventListener("click", (event) => {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) {
      return;
    }
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    const target = link ? new URL((link as HTMLAnchorElement).href, location.href) : null;
    if (!target || (target.protocol === location.protocol && target.host === location.host)) {
      return;
    }
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: target.href }).catch(() => {});
  });

  const bridge: Bridge = Object.freeze({ invoke, callback, uncallback, label });
  Object.defineProperty(window, "__VERIV__", {
    value: bridge,
    enumerable: false,
    configurable: false,
    writable: false,
  });
  hello();
}
