// The page side of the host bridge, in the document's own world. The document loads it as its first script
// (veriv://app/veriv-bridge.js), which the host serves as this function expression called with the window's
// label:
//   (<this file>)("main")
// It defines window.__VERIV__ = { invoke, callback, uncallback, label } and hands the player's clicks on
// links out of the application to the system's handler. The host object itself lives in an isolated world
// (relay.js), which hands this script a message port with the two calls on it: the document never sees the
// channel or the host object.
(function installVerivBridge(label) {
  "use strict";
  if (window.__VERIV__) {
    return;
  }

  // The relay appears with the document; give up after a few seconds so no call hangs.
  const RELAY_WAIT_MS = 5000;
  // Every call is answered within this time, by the host or by a rejection.
  const CALL_TIME_LIMIT_MS = 30000;
  const UNAVAILABLE = "the host bridge is not available in this document";

  // Ids of calls and callbacks start at a random point of their own per document, so that an answer or a
  // channel message the host sends late, meant for an earlier document of this window, finds nothing here.
  function firstId() {
    const random = new Uint32Array(1);
    window.crypto.getRandomValues(random);
    // 31 random bits above 22 bits of counter stay below 2^53, where numbers are exact.
    return (random[0] >>> 1) * 2 ** 22 + 1;
  }

  const pending = new Map();
  const callbacks = new Map();
  const queued = [];
  let nextCallId = firstId();
  let nextCallbackId = firstId();
  let host = null;
  let unavailable = null;

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      if (typeof command !== "string") {
        reject("invalid command name: expected a string");
        return;
      }
      let argsText;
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
      if (host) {
        host.invoke(id, command, argsText);
      } else {
        queued.push([id, command, argsText]);
      }
    });
  }

  function callback(fn, once = false) {
    if (typeof fn !== "function") {
      throw new TypeError("callback expects a function");
    }
    const id = nextCallbackId++;
    callbacks.set(id, { fn, once });
    return id;
  }

  function uncallback(id) {
    callbacks.delete(id);
  }

  function onAnswered(envelopeText) {
    const { id, ok, value } = JSON.parse(envelopeText);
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

  function onDelivered(envelopeText) {
    const { callback: id, message } = JSON.parse(envelopeText);
    const entry = callbacks.get(id);
    if (!entry) {
      return;
    }
    if (entry.once) {
      callbacks.delete(id);
    }
    entry.fn(message);
  }

  function failQueued(reason) {
    unavailable = reason;
    for (const [id] of queued.splice(0)) {
      const call = pending.get(id);
      if (call) {
        pending.delete(id);
        call.reject(reason);
      }
    }
  }

  function onRelay(event) {
    const message = event.data;
    if (!message || typeof message !== "object") {
      return;
    }
    if (typeof message.answered === "string") {
      onAnswered(message.answered);
    } else if (typeof message.delivered === "string") {
      onDelivered(message.delivered);
    }
  }

  // The relay's port: the host object's calls go out through it, its answers and messages come back.
  function attach(port, available) {
    clearTimeout(relayTimer);
    if (!available) {
      port.close();
      failQueued(UNAVAILABLE);
      return;
    }
    port.onmessage = onRelay;
    host = {
      invoke: (id, command, argsText) => port.postMessage({ invoke: [id, command, argsText] }),
    };
    port.postMessage({ attach: true });
    for (const [id, command, argsText] of queued.splice(0)) {
      if (pending.has(id)) {
        host.invoke(id, command, argsText);
      }
    }
  }

  // The handshake with the relay, on the window both worlds share: this script says hello when it starts
  // and again whenever the relay says it is ready; the relay answers the first hello with its port.
  const hello = () => window.postMessage({ veriv: "hello" }, "*");
  window.addEventListener("message", (event) => {
    const message = event.data;
    if (event.source !== window || !message || typeof message !== "object") {
      return;
    }
    if (message.veriv === "ready" && host === null && unavailable === null) {
      event.stopImmediatePropagation();
      hello();
    } else if (message.veriv === "port" && event.ports.length === 1) {
      // The port is for this script alone: the document's own listeners never see it.
      event.stopImmediatePropagation();
      if (host === null && unavailable === null) {
        attach(event.ports[0], message.available === true);
      } else {
        event.ports[0].close();
      }
    }
  });
  const relayTimer = setTimeout(() => {
    if (host === null) {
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
    const target = link ? new URL(link.href, location.href) : null;
    if (!target || (target.protocol === location.protocol && target.host === location.host)) {
      return;
    }
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: target.href }).catch(() => {});
  });

  Object.defineProperty(window, "__VERIV__", {
    value: Object.freeze({ invoke, callback, uncallback, label }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  hello();
});
