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
/** The host command that reads the club's provisioning file for every account of the PC (null when none). */
const SYSTEM_PROVISIONING_COMMAND = "read_system_provisioning";
/** The host's per-user application data directory. */
export const APP_DATA_DIR = 14;

export interface ServerConfig {
  serverUrl: string | null;
  livekitUrl: string | null;
  vedeName: string | null;
  isConfigured: boolean;
}

/** What the screens read of the endpoint and the club name: the address itself stays the endpoint's. */
export type ServerConfigStore = Pick<Store<ServerConfig>, "get" | "subscribe">;

export type ProbeResult =
  { success: true; serverUrl: string; livekitUrl: string; vedeName: string; ip?: string } | { success: false };

export interface Discovery {
  config: ServerConfigStore;
  /** Settles once the provisioning files have been read (or skipped). */
  ready: Promise<void>;
  /**
   * The club's provisioning file for every account of the PC chose the server: resetting leaves it as it
   * is, and the server setup stays closed.
   */
  isServerManaged(): boolean;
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

/** What a provisioning file sets. */
interface ProvisionedServer {
  serverUrl: string;
  livekitUrl: string;
  vedeName: string | null;
}

/** A provisioning file's server, or null when it names none (the file is then ignored). */
function readProvisioning(content: unknown): ProvisionedServer | null {
  const file: unknown = JSON.parse(decodeText(content));
  if (typeof file !== "object" || file === null) return null;
  const { serverUrl, livekitUrl, vedeName } = file as Record<string, unknown>;
  if (typeof serverUrl !== "string" || !serverUrl) return null;
  return {
    serverUrl,
    livekitUrl: provisionedMediaUrl(serverUrl, livekitUrl),
    vedeName: typeof vedeName === "string" && vedeName ? vedeName : null,
  };
}

/** The name an /info answer gives, cut to a sane length (whole characters), or the default. */
export function clubName(name: unknown): string {
  const text = typeof name === "string" ? Array.from(name).slice(0, MAX_CLUB_NAME_LENGTH).join("") : "";
  return text || DEFAULT_CLUB_NAME;
}

export function createDiscovery(options: DiscoveryOptions): Discovery {
  const { endpoint, store, host, http } = options;
  const prefixes = options.prefixes ?? SCANNED_NETWORKS;
  const localAddress = options.localAddress ?? LOCAL_ADDRESS;

  // The club name is the discovery's own; the address is the endpoint's, and `serverConfig` shows both as
  // they are after each change of the endpoint (the name is always set just before it).
  let vedeName = store.getItem("vedeName") || null;
  const read = (): ServerConfig => ({
    serverUrl: endpoint.getServerUrl(),
    livekitUrl: endpoint.getLivekitUrl(),
    vedeName,
    isConfigured: endpoint.isConfigured(),
  });
  const config = createStore<ServerConfig>(read());
  endpoint.subscribe(() => config.set(read()));
  let managed = false;

  const apply = (result: Extract<ProbeResult, { success: true }>) => {
    store.setItem("vedeName", result.vedeName || "");
    vedeName = result.vedeName;
    endpoint.setServer(result.serverUrl, result.livekitUrl);
  };

  const provision = (file: ProvisionedServer) => {
    if (file.vedeName) store.setItem("vedeName", file.vedeName);
    vedeName = file.vedeName;
    endpoint.setServer(file.serverUrl, file.livekitUrl);
  };

  /** The club's file for every account of the PC: when it names a server, it wins over the player's own. */
  async function loadSystemProvisioning(): Promise<boolean> {
    try {
      const content = await host.invoke(SYSTEM_PROVISIONING_COMMAND);
      const file = content === null ? null : readProvisioning(content);
      if (!file) return false;
      provision(file);
      managed = true;
      return true;
    } catch (error) {
      console.log("[ServerDiscovery] Config load error:", error);
      return false;
    }
  }

  async function loadProvisioning(): Promise<void> {
    if (!host.inHost()) return;
    if (await loadSystemProvisioning()) return;
    try {
      if (!(await host.invoke<boolean>("plugin:fs|exists", fsArgs))) return;
      const file = readProvisioning(await host.invoke("plugin:fs|read_text_file", fsArgs));
      if (file) provision(file);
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
    config: { get: config.get, subscribe: config.subscribe },
    ready: loadProvisioning(),
    isServerManaged: () => managed,
    testServer,
    searchServers,
    async connectToServer(address) {
      const result = await testServer(address);
      if (!result.success) return { success: false, error: TEXTS.cannotConnectTo(address) };
      apply(result);
      return { success: true };
    },
    async resetServer() {
      if (managed) return;
      store.removeItem("vedeName");
      vedeName = null;
      endpoint.clearServer();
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
