// The real program under a virtual display, driven through the web view's remote debugging port.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import WebSocket from "ws";

/** The built program; VERIV_HOST_EXECUTABLE points the smoke test at another build. */
export const HOST_EXECUTABLE = process.env.VERIV_HOST_EXECUTABLE ?? resolve(__dirname, "../../build/velmora-vede-veriv");
export const APP_ID = "com.velmora.veriv.desktop-local";

const delay = (ms: number) => new Promise((done) => setTimeout(done, ms));

const stop = (child: ChildProcess) =>
  new Promise<void>((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", () => done());
    child.kill("SIGTERM");
  });

/** Starts Xvfb on a free display and resolves with ":N". */
export function startXvfb(): Promise<{ display: string; stop(): Promise<void> }> {
  const child = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  return new Promise((resolvePromise, reject) => {
    child.stdout!.once("data", (chunk: Buffer) =>
      resolvePromise({ display: ":" + chunk.toString().trim(), stop: () => stop(child) }),
    );
    child.once("exit", (code) => reject(new Error("Xvfb exited with " + code)));
  });
}

export interface HostRun {
  dirs: { home: string; data: string; config: string; runtime: string };
  /** The page of index.html, through the remote debugging protocol. */
  page: CdpPage;
  stop(): Promise<void>;
}

/** Runs the program with private XDG folders; `prepare` may place files before it starts. */
export async function startHost(options: {
  display: string;
  debugAddress: string;
  prepare?(dirs: HostRun["dirs"]): void;
}): Promise<HostRun> {
  const root = mkdtempSync(join(tmpdir(), "veriv-host-"));
  const dirs = { home: join(root, "home"), data: join(root, "data"), config: join(root, "config"), runtime: join(root, "run") };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  options.prepare?.(dirs);
  const child = spawn(HOST_EXECUTABLE, [], {
    env: {
      ...process.env,
      DISPLAY: options.display,
      HOME: dirs.home,
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      XDG_RUNTIME_DIR: dirs.runtime,
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_REMOTE_DEBUGGING: options.debugAddress,
    },
    stdio: "ignore",
  });
  const cleanup = async () => {
    await stop(child);
    rmSync(root, { recursive: true, force: true });
  };
  try {
    const page = await CdpPage.connect(`http://${options.debugAddress}`, "/index.html");
    return {
      dirs,
      page,
      stop: async () => {
        page.close();
        await cleanup();
      },
    };
  } catch (error) {
    await cleanup();
    throw error;
  }
}

/** Writes the provisioning file into the program's application data folder. */
export function writeProvisioning(dataHome: string, content: object) {
  const folder = join(dataHome, APP_ID, "Velmora Vede");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "config.json"), JSON.stringify(content));
}

/** The few remote debugging calls the smoke test needs (Playwright cannot attach to Qt's engine). */
export class CdpPage {
  private nextId = 1;
  private waiting = new Map<number, (message: any) => void>();

  private constructor(private socket: WebSocket) {
    socket.on("message", (data) => {
      const message = JSON.parse(data.toString());
      this.waiting.get(message.id)?.(message);
      this.waiting.delete(message.id);
    });
  }

  static async connect(base: string, urlSuffix: string, timeoutMs = 20000): Promise<CdpPage> {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      try {
        const targets = (await (await fetch(base + "/json")).json()) as Array<{ url: string; webSocketDebuggerUrl: string }>;
        const target = targets.find((t) => t.url.endsWith(urlSuffix));
        if (target) {
          const socket = new WebSocket(target.webSocketDebuggerUrl);
          await new Promise((done, fail) => socket.once("open", done).once("error", fail));
          return new CdpPage(socket);
        }
      } catch {
        // Not listening yet.
      }
      await delay(250);
    }
    throw new Error("no page ending in " + urlSuffix + " at " + base);
  }

  private send(method: string, params: object): Promise<any> {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((done) => this.waiting.set(id, done));
  }

  /** Evaluates an expression in the page (awaiting a promise) and returns its JSON value. */
  async evaluate<T>(expression: string): Promise<T> {
    const reply = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (reply.result?.exceptionDetails) throw new Error("page threw: " + JSON.stringify(reply.result.exceptionDetails));
    return reply.result?.result?.value as T;
  }

  /** Polls an expression until it yields a truthy value. */
  async waitFor<T>(expression: string, timeoutMs = 15000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate<T>(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > deadline) {
        const shown = await this.evaluate<string>("document.body?.innerText").catch((e) => String(e));
        throw new Error("timed out waiting for " + expression + "; the page shows: " + shown);
      }
      await delay(200);
    }
  }

  reload(): Promise<unknown> {
    return this.send("Page.reload", {});
  }

  close() {
    this.socket.close();
  }
}

export const hostAvailable = () => existsSync(HOST_EXECUTABLE);
