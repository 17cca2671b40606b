// A media server on an ephemeral loopback port for one suite.
import { after, before } from "node:test";
import { startMediaServer, type MediaServer } from "../../src/server.ts";
import { API_KEY, API_SECRET } from "./tokens.ts";

export function useServer(): { readonly server: MediaServer; readonly httpUrl: string } {
  const holder: { server?: MediaServer } = {};
  before(async () => {
    holder.server = await startMediaServer({ port: 0, apiKey: API_KEY, apiSecret: API_SECRET });
  });
  after(async () => {
    await holder.server?.close();
  });
  return {
    get server() {
      return holder.server!;
    },
    get httpUrl() {
      return holder.server!.url.replace("ws://", "http://");
    },
  };
}
