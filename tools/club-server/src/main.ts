import { DEV_API_SECRET, parseOptions, usage } from "./config.ts";
import { startClubServer } from "./server.ts";

const parsed = parseOptions(process.argv.slice(2), process.env);
if (!parsed.ok) {
  console.error(`club-server: ${parsed.error}\n${usage}`);
  process.exit(2);
}
const { options } = parsed;
const server = await startClubServer(options);
console.log(
  `Club server "${options.clubName}" listening on ${server.url} (media server ${options.mediaUrl}, API key ${options.apiKey})`,
);
if (options.apiSecret === DEV_API_SECRET)
  console.log(
    "Using the development API secret: set --api-secret or LIVEKIT_API_SECRET for anything beyond a local trial",
  );

for (const signal of ["SIGINT", "SIGTERM"] as const) {
  process.once(signal, () => {
    void server.close().then(() => process.exit(0));
  });
}
