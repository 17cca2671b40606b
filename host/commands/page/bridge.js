// The page side of the host bridge. The host evaluates this function expression at document creation,
// before any script of the document, with Qt's QWebChannel class and the window's label:
//   (<this file>)(QWebChannel, "main")
// It defines window.__VERIV__ = { invoke, callback, uncallback, label }.
(function installVerivBridge(QWebChannel, label) {
  "use strict";
  if (window.__VERIV__) {
    return;
  }

  // The channel transport appears with the document; give up after a few seconds so no call hangs.
  const TRANSPORT_WAIT_MS = 5000;
  const TRANSPORT_POLL_MS = 10;

  const pending = new Map();
  const callbacks = new Map();
  const queued = [];
  let nextCallId = 1;
  let nextCallbackId = 1;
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
      pending.set(id, { resolve, reject });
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
      pending.delete(id);
      call.reject(reason);
    }
  }

  function connect(waited) {
    const transport = window.qt && window.qt.webChannelTransport;
    if (!transport) {
      if (waited >= TRANSPORT_WAIT_MS) {
        failQueued("the host bridge is not available in this document");
        return;
      }
      setTimeout(() => connect(waited + TRANSPORT_POLL_MS), TRANSPORT_POLL_MS);
      return;
    }
    new QWebChannel(transport, (channel) => {
      const object = channel.objects.host;
      object.answered.connect(onAnswered);
      object.delivered.connect(onDelivered);
      object.attach();
      host = object;
      for (const [id, command, argsText] of queued.splice(0)) {
        host.invoke(id, command, argsText);
      }
    });
  }

  Object.defineProperty(window, "__VERIV__", {
    value: Object.freeze({ invoke, callback, uncallback, label }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  connect(0);
});
