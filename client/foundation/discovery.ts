import { requestInfo } from "./api/info";
import type { Http } from "./api/http";
import { MEDIA_PORT, API_PORT, type Endpoint } from "./endpoint";
import type { Host } from "./host";
import type { KeyValueStore } from "./storage";
import { createStore, type Store } from "./store";
import { TEXTS } from "./texts";

export const SCAN_BATCH_SIZE = 50;
export const SCANNED_NETWORKS = ["192.168.0", "192.168.1", "10.0.0"];
export const LOCAL_ADDRESS = "127.0.0.1";
export const DEFAULT_CLUB_NAME = "Velmora Vede";
export const FALLBACK_HOSTNAME = "PC-1";
/** Longer club names are cut: the name goes into the window title and the login screen. */
export const MAX_CLUB_NAME_LENGTH = 64;
export const PROVISIONING_FILE = "Velmora Vede/config.json";
/** The host's per-user application data directory. */
export const APP_DATA_DIR = 14;

export interface ServerConfig {
  serverUrl: string | null;
  livekitUrl: string | null;
  vedeName: string | null;
  isConfigured: boolean;
}

export type ProbeResult =
  { success: true; serverUrl: string; livekitUrl: string; vedeName: string; ip?: string } | { success: false };

export interface Discovery {
  config: Store<ServerConfig>;
  /** Settles once the provisioning file has been read (or skipped). */
  ready: Promise<void>;
  testServer(address: string): Promise<ProbeResult>;
  searchServers(): Promise<ProbeResult>;
  connectToServer(address: string): Promise<{ success: true } | { success: false; error: string }>;
  resetServer(): Promise<void>;
  getHostname(): Promise<string>;
}

export interface DiscoveryOptions {
  endpoint: Endpoint;
  store: KeyValueStore;
  host: Host;
  http: Http;
  /** The /24 prefixes scanned after the local address, in order. */
  prefixes?: string[];
  /** Probed first: a PC that is itself the club server is found at once. */
  localAddress?: string;
}

const fsArgs = { path: PROVISIONING_FILE, options: { baseDir: APP_DATA_DIR } };

/** The hosts of one scan batch: start .. min(start + 49, 254). */
export function scanBatches(prefixes: string[]): string[][] {
  const batches: string[][] = [];
  for (const prefix of prefixes) {
    for (let start = 1; start <= 254; start += SCAN_BATCH_SIZE) {
      const batch: string[] = [];
      for (let host = start; host <= Math.min(start + SCAN_BATCH_SIZE - 1, 254); host++)
        batch.push(`${prefix}.${host}`);
      batches.push(batch);
    }
  }
  return batches;
}

/** The provisioning file's media URL: its own, or ws://HOST:7880 with the server URL's host. */
export function provisionedMediaUrl(serverUrl: string, livekitUrl: unknown): string {
  if (typeof livekitUrl === "string" && livekitUrl) return livekitUrl;
  return `ws://${new URL(serverUrl).hostname}:${MEDIA_PORT}`;
}

const decodeText = (content: unknown): string => {
  if (typeof content === "string") return content;
  const bytes = content instanceof ArrayBuffer ? new Uint8Array(content) : Uint8Array.from(content as number[]);
  return new TextDecoder("utf-8").decode(bytes);
};

/** The name an /info answer gives, cut to a sane length (whole characters), or the default. */
export function clubName(name: unknown): string {
  const text = typeof name === "string" ? Array.from(name).slice(0, MAX_CLUB_NAME_LENGTH).join("") : "";
  return text || DEFAULT_CLUB_NAME;
}

export function createDiscovery(options: DiscoveryOptions): Discovery {
  const { endpoint, store, host, http } = options;
  const prefixes = options.prefixes ?? SCANNED_NETWORKS;
  const localAddress = options.localAddress ?? LOCAL_ADDRESS;

  const config = createStore<ServerConfig>({
    serverUrl: endpoint.getServerUrl(),
    livekitUrl: endpoint.getLivekitUrl(),
    vedeName: store.getItem("vedeName") || null,
    isConfigured: endpoint.isConfigured(),
  });

  const publish = (serverUrl: string | null, livekitUrl: string | null, vedeName: string | null) =>
    config.set({ serverUrl, livekitUrl, vedeName, isConfigured: endpoint.isConfigured() });

  const apply = (result: Extract<ProbeResult, { success: true }>) => {
    endpoint.setServer(result.serverUrl, result.livekitUrl);
    store.setItem("vedeName", result.vedeName || "");
    publish(result.serverUrl, result.livekitUrl, result.vedeName);
  };

  async function loadProvisioning(): Promise<void> {
    if (!host.inHost()) return;
    try {
      if (!(await host.invoke<boolean>("plugin:fs|exists", fsArgs))) return;
      const file = JSON.parse(decodeText(await host.invoke("plugin:fs|read_text_file", fsArgs))) as Record<
        string,
        unknown
      >;
      if (typeof file.serverUrl !== "string" || !file.serverUrl) return;
      const livekitUrl = provisionedMediaUrl(file.serverUrl, file.livekitUrl);
      const vedeName = typeof file.vedeName === "string" && file.vedeName ? file.vedeName : null;
      endpoint.setServer(file.serverUrl, livekitUrl);
      if (vedeName) store.setItem("vedeName", vedeName);
      publish(file.serverUrl, livekitUrl, vedeName);
    } catch (error) {
      console.log("[ServerDiscovery] Config load error:", error);
    }
  }

  async function testServer(address: string): Promise<ProbeResult> {
    const reply = await requestInfo(http, address);
    if (reply.kind !== "answer" || !reply.ok) return { success: false };
    const name = reply.data.name;
    return {
      success: true,
      serverUrl: `http://${address}:${API_PORT}`,
      livekitUrl: `ws://${address}:${MEDIA_PORT}`,
      vedeName: clubName(name),
    };
  }

  async function searchServers(): Promise<ProbeResult> {
    try {
      const local = await testServer(localAddress);
      if (local.success) {
        apply(local);
        return local;
      }
      for (const batch of scanBatches(prefixes)) {
        const results = await Promise.all(batch.map((address) => testServer(address)));
        const index = results.findIndex((result) => result.success);
        if (index >= 0) {
          const found = { ...(results[index] as Extract<ProbeResult, { success: true }>), ip: batch[index] };
          apply(found);
          return found;
        }
      }
      return { success: false };
    } catch (error) {
      console.log("Error", error);
      return { success: false };
    }
  }

  return {
    config,
    ready: loadProvisioning(),
    testServer,
    searchServers,
    async connectToServer(address) {
      const result = await testServer(address);
      if (!result.success) return { success: false, error: TEXTS.cannotConnectTo(address) };
      apply(result);
      return { success: true };
    },
    async resetServer() {
      endpoint.clearServer();
      store.removeItem("vedeName");
      publish(null, null, null);
      if (!host.inHost()) return;
      try {
        if (await host.invoke<boolean>("plugin:fs|exists", fsArgs)) await host.invoke("plugin:fs|remove", fsArgs);
      } catch (error) {
        console.log("[ServerDiscovery] Config remove error:", error);
      }
    },
    async getHostname() {
      if (!host.inHost()) return FALLBACK_HOSTNAME;
      try {
        const name = await host.invoke<string>("plugin:os|hostname");
        return name || FALLBACK_HOSTNAME;
      } catch (error) {
        console.log("[ServerDiscovery] Hostname error:", error);
        return FALLBACK_HOSTNAME;
      }
    },
  };
}
