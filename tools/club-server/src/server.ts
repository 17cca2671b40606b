import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { routes } from "./api.ts";
import { Club } from "./club.ts";
import { defaultOptions, type ClubServerOptions } from "./config.ts";
import { jsonApi } from "./http.ts";
import { liveKitMedia } from "./media.ts";
import { attachRealtime } from "./realtime.ts";

export type { ClubServerOptions } from "./config.ts";

export interface RunningClubServer {
  /** http://HOST:PORT, the club server URL clients use. */
  url: string;
  port: number;
  close(): Promise<void>;
}

/** Starts the club server in this process; unset options take the development defaults. */
export async function startClubServer(options: Partial<ClubServerOptions> = {}): Promise<RunningClubServer> {
  const settings = { ...defaultOptions, ...options };
  const media = liveKitMedia(settings.mediaUrl, settings.apiKey, settings.apiSecret);
  const club = new Club({ ...settings, media });
  const server = createServer(jsonApi(routes(club), settings.requestLog ? (line) => console.log(line) : undefined));
  const io = attachRealtime(server, club);

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(settings.port, settings.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  const host = settings.host.includes(":") ? `[${settings.host}]` : settings.host;

  return {
    url: `http://${host}:${port}`,
    port,
    close: async () => {
      club.rooms.dispose();
      // io.close also closes the HTTP server; open keep-alive connections must not hold it.
      server.closeAllConnections();
      await new Promise<void>((resolve) => io.close(() => resolve()));
    },
  };
}
