import type { KeyValueStore } from "./storage";
import { createStore } from "./store";

export const API_PORT = 3003;
export const MEDIA_PORT = 7880;

/** The club server's address: the one holder of it in the client. */
export interface ServerAddress {
  serverUrl: string | null;
  livekitUrl: string | null;
}

/** Where the club server lives. Every request URL is built from here at the moment it is needed. */
export interface Endpoint {
  getServerUrl(): string | null;
  getApiBase(): string | null;
  getLivekitUrl(): string | null;
  setServer(serverUrl: string, livekitUrl: string): void;
  clearServer(): void;
  isConfigured(): boolean;
  /** Each change of the address, with the one before it. */
  subscribe(listener: (address: ServerAddress, previous: ServerAddress) => void): () => void;
}

export function createEndpoint(store: KeyValueStore): Endpoint {
  const address = createStore<ServerAddress>({
    serverUrl: store.getItem("serverUrl") || null,
    livekitUrl: store.getItem("livekitUrl") || null,
  });
  const serverUrl = () => address.get().serverUrl;

  return {
    getServerUrl: serverUrl,
    getApiBase: () => (serverUrl() === null ? null : serverUrl() + "/api"),
    getLivekitUrl: () => address.get().livekitUrl,
    setServer(server, livekit) {
      store.setItem("serverUrl", server);
      store.setItem("livekitUrl", livekit);
      address.set({ serverUrl: server, livekitUrl: livekit });
    },
    clearServer() {
      store.removeItem("serverUrl");
      store.removeItem("livekitUrl");
      address.set({ serverUrl: null, livekitUrl: null });
    },
    isConfigured: () => serverUrl() !== null,
    subscribe: address.subscribe,
  };
}
