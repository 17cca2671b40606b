// The host object's side of the bridge, in an isolated world of the document. QWebChannel publishes the host
// object with everything a QObject carries (objectName, destroyed, …); that stays in this world, and the
// document's bridge script (bridge.ts) gets a message port that carries only the calls it needs: invoke and
// attach one way, the answers and the channel messages the other. The host evaluates this script's function
// in the isolated world at document creation, and again when a document has started without it (its answer
// says whether it was missing), with Qt's QWebChannel class:
//   (<dist-bridge/relay.js>)(QWebChannel)
import type { FromRelay, Handshake } from "../foundation/bridgeProtocol";

// The channel transport appears with the world; without it the bridge script gives up on its own.
const TRANSPORT_WAIT_MS = 5000;
const TRANSPORT_POLL_MS = 10;

interface Signal {
  connect(fn: (text: string) => void): void;
}

/** The host object as the bridge uses it: two calls and two signals. */
interface HostObject {
  invoke(id: number, command: string, args: string): void;
  attach(): void;
  answered: Signal;
  delivered: Signal;
}

/** Qt's QWebChannel class (qwebchannel.js), as far as the relay uses it. */
export type QWebChannelClass = new (
  transport: unknown,
  ready: (channel: { objects: Record<string, unknown> }) => void,
) => unknown;

declare global {
  interface Window {
    __verivRelay?: boolean;
    qt?: { webChannelTransport?: unknown };
  }
}

const isObject = (value: unknown): value is Record<string, unknown> => !!value && typeof value === "object";

const isSignal = (value: unknown): value is Signal => isObject(value) && typeof value.connect === "function";

// The published host object, with the two calls and the two signals the bridge uses.
function isHostObject(object: unknown): object is HostObject {
  return (
    isObject(object) &&
    typeof object.invoke === "function" &&
    typeof object.attach === "function" &&
    isSignal(object.answered) &&
    isSignal(object.delivered)
  );
}

function fromBridge(object: HostObject, event: MessageEvent): void {
  const message: unknown = event.data;
  if (!isObject(message)) {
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
function offer(available: boolean, port: MessagePort): void {
  let offered = false;
  window.addEventListener("message", (event) => {
    const message: unknown = event.data;
    if (offered || event.source !== window || !isObject(message) || message.veriv !== "hello") {
      return;
    }
    offered = true;
    window.postMessage({ veriv: "port", available } satisfies Handshake, "*", [port]);
  });
  window.postMessage({ veriv: "ready" } satisfies Handshake, "*");
}

export function installVerivRelay(QWebChannel: QWebChannelClass): boolean {
  // The world's global is this script's alone: the document cannot set or read it.
  if (window.__verivRelay) {
    return false;
  }
  window.__verivRelay = true;

  function open(transport: unknown): void {
    new QWebChannel(transport, (channel) => {
      const object = channel.objects.host;
      const { port1, port2 } = new MessageChannel();
      if (!isHostObject(object)) {
        offer(false, port2);
        return;
      }
      const post = (message: FromRelay) => port1.postMessage(message);
      object.answered.connect((envelopeText) => post({ answered: envelopeText }));
      object.delivered.connect((envelopeText) => post({ delivered: envelopeText }));
      port1.onmessage = (event) => fromBridge(object, event);
      offer(true, port2);
    });
  }

  function connect(waited: number): void {
    const transport = window.qt && window.qt.webChannelTransport;
    if (transport) {
      open(transport);
    } else if (waited < TRANSPORT_WAIT_MS) {
      setTimeout(() => connect(waited + TRANSPORT_POLL_MS), TRANSPORT_POLL_MS);
    }
  }

  connect(0);
  return true;
}
