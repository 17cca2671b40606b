// The one door to the host. The host places `window.__VERIV__` in every document it serves;
// without it (a plain browser) every call fails at once.

import type { Bridge } from "./bridgeProtocol";

export type { Bridge };

declare global {
  interface Window {
    __VERIV__?: Bridge;
  }
}

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export interface Channel {
  /** The value to pass as the channel argument of a command. */
  id: number;
  close(): void;
}

export interface Host {
  inHost(): boolean;
  label(): string | null;
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Subscribes to a host event; resolves with the function that ends the subscription. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>>;
  /** Registers a callback that a command can name as its channel argument. */
  channel<T = unknown>(onMessage: (message: T) => void): Channel;
}

export const NOT_IN_HOST = "Not running inside the host";

export function createHost(getBridge: () => Bridge | undefined = () => window.__VERIV__): Host {
  const bridge = (): Bridge => {
    const b = getBridge();
    if (!b) throw new Error(NOT_IN_HOST);
    return b;
  };

  const invoke = <T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> => {
    try {
      return bridge().invoke(cmd, args) as Promise<T>;
    } catch (error) {
      return Promise.reject(error);
    }
  };

  return {
    inHost: () => getBridge() !== undefined,
    label: () => getBridge()?.label ?? null,
    invoke,
    async listen<T>(event: string, handler: (payload: T) => void) {
      const b = bridge();
      const callbackId = b.callback((message) => handler((message as HostEvent<T>).payload));
      let eventId: number;
      try {
        eventId = await invoke<number>("plugin:event|listen", {
          event,
          target: { kind: "Any" },
          handler: callbackId,
        });
      } catch (error) {
        b.uncallback(callbackId);
        throw error;
      }
      return async () => {
        b.uncallback(callbackId);
        await invoke("plugin:event|unlisten", { event, eventId });
      };
    },
    channel<T>(onMessage: (message: T) => void): Channel {
      const b = bridge();
      const id = b.callback((message) => onMessage(message as T));
      return { id, close: () => b.uncallback(id) };
    },
  };
}

export const host: Host = createHost();
