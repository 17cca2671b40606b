// Loopback servers for the browser tests: the development club server (child process), a static server
// for client/dist, and a TCP relay that lets a test take a server's address away and bring it back.
import { spawn, type ChildProcess } from "node:child_process";
import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer as createHttpServer, type Server } from "node:http";
import { createServer as createTcpServer, connect, type Socket } from "node:net";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";

const CLUB_SERVER_DIR = resolve(__dirname, "../../tools/club-server");
const DIST = resolve(__dirname, "../dist");

export interface ClubServer {
  url: string;
  stop(): Promise<void>;
}

/** Starts `tools/club-server` on host:port and waits until it says it listens. */
export function startClubServer(host: string, port: number, clubName: string): Promise<ClubServer> {
  const child: ChildProcess = spawn(
    process.execPath,
    ["--import", "tsx", "src/main.ts", "--host", host, "--port", String(port), "--club-name", clubName],
    { cwd: CLUB_SERVER_DIR, stdio: ["ignore", "pipe", "pipe"] },
  );
  let output = "";
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`club server ${host}:${port} did not start:\n${output}`)), 30000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      if (!output.includes("listening on")) return;
      clearTimeout(timer);
      child.stdout?.off("data", onData);
      resolvePromise({
        url: `http://${host}:${port}`,
        stop: () =>
          new Promise<void>((done) => {
            if (child.exitCode !== null) return done();
            child.once("exit", () => done());
            child.kill("SIGTERM");
          }),
      });
    };
    child.stdout?.on("data", onData);
    child.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`club server ${host}:${port} exited with ${code}:\n${output}`));
    });
  });
}

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** Serves client/dist (or another build of the client, for the benchmarks) on host, an ephemeral port. */
export async function startStaticServer(host: string, dist = DIST): Promise<{ url: string; stop(): Promise<void> }> {
  if (!existsSync(join(dist, "index.html"))) throw new Error(`${dist} is missing: run npm run build`);
  const server: Server = createHttpServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname));
    const file = join(dist, path === "/" ? "index.html" : path);
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((done) => server.listen(0, host, done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://${host}:${port}/`,
    stop: () => new Promise<void>((done) => server.close(() => done())),
  };
}

/** A request line at the start of a chunk: the method and the path. */
const REQUEST_LINE = /^[A-Z]+ (\S+) HTTP\/1\.[01]\r\n/;

/**
 * A relay from host:port to a target; `down()` drops every connection and stops listening. It also cuts
 * the realtime channel's connections alone, counts those that carry its socket, and can hold requests:
 * a connection whose request begins with a held prefix ("POST /api/livekit/token") forwards nothing more
 * until `release()` sends on what it kept, as a server that answers late would.
 */
export function createRelay(host: string, port: number, target: { host: string; port: number }) {
  const sockets = new Set<Socket>();
  /** Per connection: whether a request of the realtime channel rode it, and whether its socket did. */
  const links = new Set<{ client: Socket; realtime: boolean; socket: boolean }>();
  const holding: string[] = [];
  /** Per held connection, what it kept back and where it goes once released. */
  const kept = new Map<Socket, { upstream: Socket; chunks: Buffer[] }>();
  let held = 0;
  let server: ReturnType<typeof createTcpServer> | null = null;
  return {
    async up() {
      server = createTcpServer((client) => {
        const upstream = connect(target.port, target.host);
        const link = { client, realtime: false, socket: false };
        links.add(link);
        for (const socket of [client, upstream]) {
          sockets.add(socket);
          socket.on("close", () => sockets.delete(socket));
          socket.on("error", () => socket.destroy());
        }
        client.on("data", (chunk: Buffer) => {
          const head = chunk.subarray(0, 2048).toString("latin1");
          const path = REQUEST_LINE.exec(head)?.[1] ?? "";
          // Polling requests may ride a connection kept alive from other requests; the socket has its own.
          link.realtime ||= path.startsWith("/socket.io/");
          link.socket ||= path.startsWith("/socket.io/") && path.includes("transport=websocket");
          if (!kept.has(client) && holding.some((prefix) => head.startsWith(prefix))) {
            kept.set(client, { upstream, chunks: [] });
            held += 1;
          }
          const holds = kept.get(client);
          if (holds) holds.chunks.push(chunk);
          else upstream.write(chunk);
        });
        upstream.pipe(client);
        client.on("close", () => {
          links.delete(link);
          kept.delete(client);
          upstream.destroy();
        });
        upstream.on("close", () => client.destroy());
      });
      await new Promise<void>((done) => server!.listen(port, host, done));
    },
    async down() {
      const closing = server;
      server = null;
      if (!closing) return;
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((done) => closing.close(() => done()));
    },
    /** Drops the realtime channel's connections and nothing else; the relay keeps listening. */
    cutRealtime() {
      for (const link of [...links]) {
        if (!link.realtime) continue;
        links.delete(link);
        link.client.destroy();
      }
    },
    /** Open connections that carry a realtime socket (after its upgrade from polling). */
    realtimeSockets: () => [...links].filter((link) => link.socket).length,
    /** From now on requests that begin with `prefix` go no further and get no answer. */
    hold(prefix: string) {
      holding.push(prefix);
    },
    /** How many requests were held. */
    held: () => held,
    /** Holds nothing more and sends on what the held connections kept. */
    release() {
      holding.length = 0;
      for (const { upstream, chunks } of kept.values()) for (const chunk of chunks) upstream.write(chunk);
      kept.clear();
    },
  };
}
