// Settings of the media server and their command-line form.

export interface MediaServerOptions {
  /** Address the HTTP/WebSocket listener binds to. */
  host: string;
  /** TCP port; 0 picks a free one. */
  port: number;
  apiKey: string;
  apiSecret: string;
  /** Address WebRTC (ICE) binds to and announces; the host address unless set. */
  iceAddress: string;
  /** One line per notable event; silent when not given. */
  log: (line: string) => void;
}

/** Signal requests are small (an SDP offer is a few KiB); a larger frame closes the socket (1009). */
export const MAX_SIGNAL_FRAME_BYTES = 64 * 1024;

export const DEFAULT_API_KEY = "devkey";
export const DEFAULT_API_SECRET = "veriv-dev-secret-change-me-0123456789";

export const DEFAULT_OPTIONS = {
  host: "127.0.0.1",
  port: 7880,
  apiKey: DEFAULT_API_KEY,
  apiSecret: DEFAULT_API_SECRET,
} as const;

export function resolveOptions(partial: Partial<MediaServerOptions>): MediaServerOptions {
  const host = partial.host ?? DEFAULT_OPTIONS.host;
  return {
    host,
    port: partial.port ?? DEFAULT_OPTIONS.port,
    apiKey: partial.apiKey ?? DEFAULT_OPTIONS.apiKey,
    apiSecret: partial.apiSecret ?? DEFAULT_OPTIONS.apiSecret,
    iceAddress: partial.iceAddress ?? host,
    log: partial.log ?? (() => {}),
  };
}

/** True while the well-known development credentials are in force. */
export function usesDevelopmentDefaults(options: Pick<MediaServerOptions, "apiKey" | "apiSecret">): boolean {
  return options.apiKey === DEFAULT_API_KEY || options.apiSecret === DEFAULT_API_SECRET;
}

export type ParsedArgs = { ok: true; options: Partial<MediaServerOptions> } | { ok: false; error: string };

const FLAGS: Record<string, keyof MediaServerOptions> = {
  "--host": "host",
  "--port": "port",
  "--api-key": "apiKey",
  "--api-secret": "apiSecret",
  "--ice-address": "iceAddress",
};

/**
 * Reads `--flag value` pairs. The secret may also come from MEDIA_API_SECRET,
 * which keeps it out of the process list.
 */
export function parseArgs(argv: readonly string[], env: NodeJS.ProcessEnv = {}): ParsedArgs {
  const options: Partial<MediaServerOptions> = {};
  if (env.MEDIA_API_KEY) options.apiKey = env.MEDIA_API_KEY;
  if (env.MEDIA_API_SECRET) options.apiSecret = env.MEDIA_API_SECRET;
  for (let i = 0; i < argv.length; i += 2) {
    const flag = argv[i];
    const name = FLAGS[flag];
    if (!name) return { ok: false, error: `unknown option: ${flag}` };
    const value = argv[i + 1];
    if (value === undefined || value === "") return { ok: false, error: `missing value for ${flag}` };
    if (name === "port") {
      const port = Number(value);
      if (!Number.isInteger(port) || port < 0 || port > 65535) return { ok: false, error: `invalid port: ${value}` };
      options.port = port;
    } else if (name !== "log") {
      options[name] = value;
    }
  }
  return { ok: true, options };
}
