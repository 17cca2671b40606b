// Command-line entry for scripts/run.sh, run from tools/club-server (whose defaults it shares, through tsx):
//   node --import tsx ../livekit/main.mjs --host 127.0.0.1 --port 7880
// The API key and secret come from LIVEKIT_API_KEY and LIVEKIT_API_SECRET, as the club server reads them,
// with the same development defaults. Prints one line with the URL once the server answers; SIGINT or SIGTERM
// stop it.
import { parseArgs } from "node:util";
import { DEV_API_KEY, DEV_API_SECRET } from "../club-server/src/config.ts";
import { startLiveKit } from "./livekit.mjs";

let values;
try {
  ({ values } = parseArgs({
    options: { host: { type: "string", default: "127.0.0.1" }, port: { type: "string", default: "7880" } },
  }));
} catch (error) {
  console.error(`livekit: ${error.message}`);
  process.exit(2);
}
const port = Number(values.port);
if (!/^127\.\d+\.\d+\.\d+$/.test(values.host) || !Number.isInteger(port) || port < 1 || port > 65535) {
  console.error("livekit: --host must be a 127.x address and --port a TCP port");
  process.exit(2);
}
try {
  const server = await startLiveKit({
    host: values.host,
    port,
    apiKey: process.env.LIVEKIT_API_KEY || DEV_API_KEY,
    apiSecret: process.env.LIVEKIT_API_SECRET || DEV_API_SECRET,
  });
  console.log(`livekit: LiveKit server listening on ${server.url}`);
  const stop = () => void server.stop().then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
} catch (error) {
  console.error(`livekit: ${error.message}`);
  process.exit(1);
}
