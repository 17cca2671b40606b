// The host object's side of the bridge, in an isolated world of the document. QWebChannel publishes the host
// object with everything a QObject carries (objectName, destroyed, …); that stays in this world, and the
// document's bridge script (bridge.js) gets a message port that carries only the calls it needs: invoke and
// attach one way, the answers and the channel messages the other. The host evaluates this function expression
// in the isolated world at document creation, and again when a document has started without it (its answer
// says whether it was missing), with Qt's QWebChannel class:
//   (<this file>)(QWebChannel)
(function installVerivRelay(QWebChannel) {
  "use strict";
  // The world's global is this script's alone: the document cannot set or read it.
  if (window.__verivRelay) {
    return false;
  }
  window.__verivRelay = true;

  // The channel transport appears with the world; without it the bridge script gives up on its own.
  const TRANSPORT_WAIT_MS = 5000;
  const TRANSPORT_POLL_MS = 10;

  // The published host object, with the two calls and the two signals the bridge uses.
  function isHostObject(object) {
    return (
      !!object &&
      typeof object.invoke === "function" &&
      typeof object.attach === "function" &&
      !!object.answered &&
      typeof object.answered.connect === "function" &&
      !!object.delivered &&
      typeof object.delivered.connect === "function"
    );
  }

  function fromBridge(object, event) {
    const message = event.data;
    if (!message || typeof message !== "object") {
      return;
    }
    if (message.attach === true) {
      object.attach();
      return;
    }
    const call = message.invoke;
    if (
      Array.isArray(call) &&
      call.length === 3 &&
      typeof call[0] === "number" &&
      typeof call[1] === "string" &&
      typeof call[2] === "string"
    ) {
      object.invoke(call[0], call[1], call[2]);
    }
  }

  // Answers the bridge script's first hello with the port; says it is ready in case that hello came before.
  function offer(available, port) {
    let offered = false;
    window.addEventListener("message", (event) => {
      const message = event.data;
      if (offered || event.source !== window || !message || typeof message !== "object" || message.veriv !== "hello") {
        return;
      }
      offered = true;
      window.postMessage({ veriv: "port", available }, "*", [port]);
    });
    window.postMessage({ veriv: "ready" }, "*");
  }

  function open(transport) {
    new QWebChannel(transport, (channel) => {
      const object = channel.objects.host;
      const { port1, port2 } = new MessageChannel();
      if (!isHostObject(object)) {
        offer(false, port2);
        return;
      }
      object.answered.connect((envelopeText) => port1.postMessage({ answered: envelopeText }));
      object.delivered.connect((envelopeText) => port1.postMessage({ delivered: envelopeText }));
      port1.onmessage = (event) => fromBridge(object, event);
      offer(true, port2);
    });
  }

  function connect(waited) {
    const transport = window.qt && window.qt.webChannelTransport;
    if (transport) {
      open(transport);
    } else if (waited < TRANSPORT_WAIT_MS) {
      setTimeout(() => connect(waited + TRANSPORT_POLL_MS), TRANSPORT_POLL_MS);
    }
  }

  connect(0);
  return true;
});
