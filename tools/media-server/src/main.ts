// Command-line entry: npm start -- --host 127.0.0.1 --port 7880 --api-key … --api-secret …
import { parseArgs, usesDevelopmentDefaults, resolveOptions } from "./config.ts";
import { startMediaServer } from "./server.ts";

const parsed = parseArgs(process.argv.slice(2), process.env);
if (!parsed.ok) {
  console.error(`media-server: ${parsed.error}`);
  process.exit(2);
}
const options = resolveOptions({ ...parsed.options, log: (line) => console.log(line) });
if (usesDevelopmentDefaults(options)) {
  console.log(
    "media-server: development defaults in use for the API key or secret; set --api-key and --api-secret for anything but local trial",
  );
}
try {
  const server = await startMediaServer(options);
  console.log(`media-server: listening on ${server.url} (ICE on ${options.iceAddress})`);
  const stop = () => {
    void server.close().then(() => process.exit(0));
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
} catch (error) {
  console.error(`media-server: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
