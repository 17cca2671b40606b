// What the host's bridge and a document say to each other: the bridge object the document sees
// (window.__VERIV__), the envelopes the host object sends over the web channel, and the messages between the
// document's bridge script and its relay in the isolated world (client/bridge/).

export interface Bridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Registers a function for events and channels; a `once` callback is dropped after its first message. */
  callback(fn: (message: unknown) => void, once?: boolean): number;
  uncallback(id: number): void;
  readonly label: string;
}

/** The host's answer to one call, as JSON text on the host object's `answered` signal. */
export interface AnswerEnvelope {
  id: number;
  ok: boolean;
  value: unknown;
}

/** A message to a callback, as JSON text on the host object's `delivered` signal. */
export interface DeliveryEnvelope {
  callback: number;
  message: unknown;
}

/** From the document's bridge script to the relay, over the relay's port. */
export type ToRelay = { attach: true } | { invoke: [id: number, command: string, args: string] };

/** From the relay to the document's bridge script: an envelope's JSON text. */
export type FromRelay = { answered: string } | { delivered: string };

/** The handshake on the window both worlds share. */
export type Handshake = { veriv: "hello" } | { veriv: "ready" } | { veriv: "port"; available: boolean };
