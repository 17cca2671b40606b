import type { KeyValueStore } from "./storage";

export const API_PORT = 3003;
export const MEDIA_PORT = 7880;

/** Where the club server lives. Every request URL is built from here at the moment it is needed. */
export interface Endpoint {
  getServerUrl(): string | null;
  getApiBase(): string | null;
  getLivekitUrl(): string | null;
  setServer(serverUrl: string, livekitUrl: string): void;
  clearServer(): void;
  isConfigured(): boolean;
}

export function createEndpoint(store: KeyValueStore): Endpoint {
  let serverUrl = store.getItem("serverUrl") || null;
  let livekitUrl = store.getItem("livekitUrl") || null;
  let apiBase = serverUrl ? serverUrl + "/api" : null;

  return {
    getServerUrl: () => serverUrl,
    getApiBase: () => apiBase,
    getLivekitUrl: () => livekitUrl,
    setServer(server, livekit) {
      serverUrl = server;
      livekitUrl = livekit;
      apiBase = server + "/api";
      store.setItem("serverUrl", server);
      store.setItem("livekitUrl", livekit);
    },
    clearServer() {
      serverUrl = null;
      livekitUrl = null;
      apiBase = null;
      store.removeItem("serverUrl");
      store.removeItem("livekitUrl");
    },
    isConfigured: () => apiBase !== null,
  };
}
