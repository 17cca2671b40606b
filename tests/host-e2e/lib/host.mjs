// Runs the real program under a private Xvfb and talks to its documents over the web engine's remote
// debugging port (loopback only). See README.md for the use from a test file.
import { spawn, execFile } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, mkdir, chmod, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import CDP from "chrome-remote-interface";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "../../..");
/** The build folder (VERIV_BUILD_DIR: another one); VERIV_HOST_EXECUTABLE points at another program alone. */
const build = process.env.VERIV_BUILD_DIR ?? join(root, "build");
export const program = process.env.VERIV_HOST_EXECUTABLE ?? join(build, "velmora-vede-veriv");
export const closeWindowTool = join(build, "test-tools/close-window");
export const plainWindowTool = join(build, "test-tools/plain-window");
export const typeKeysTool = join(build, "test-tools/type-keys");
/**
 * The program on each web engine this tree builds for: Debian 12's Qt 6.4 (the build folder above) and
 * Debian 13's Qt 6.8, built in its root and run there (scripts/debian13.sh; a caller on this system runs
 * under `scripts/debian13.sh mounts`, where the root has its /proc, /dev and /tmp). `Host.launch` takes either.
 */
export const engines = {
  "6.4": { executable: program },
  "6.8": { executable: join(root, "build-debian13/build/velmora-vede-veriv"), root: join(root, "build-debian13/root") },
};
/**
 * The benchmarks' floor on an engine: the smallest Qt WebEngine program (bench/host/reference_webengine.cpp),
 * built beside the program of that engine, as `Host.launch` takes it.
 */
export const referenceProgram = (engine) => ({
  ...engines[engine],
  executable: join(dirname(engines[engine].executable), "bench/reference-webengine"),
});
/** The engines a benchmark measures, from ENGINES ("6.4 6.8"; "6.4" unless set), each one of `engines`. */
export function chosenEngines(text = process.env.ENGINES ?? "6.4") {
  const names = text.split(/[\s,]+/).filter(Boolean);
  for (const name of names)
    if (!engines[name]) throw new Error(`no engine ${name}; known: ${Object.keys(engines).join(", ")}`);
  return names;
}
export const appId = "com.velmora.veriv.desktop-local";
/** The product's version: the tree's VERSION file, which the build puts into the program. */
export const productVersion = readFileSync(join(root, "VERSION"), "utf8").trim();

/**
 * A skip reason for suites that need the built program: outside CI a checkout without a build skips them;
 * under CI (CI=true) they run and a missing program fails them.
 */
export const skipWithoutProgram =
  process.env.CI !== "true" && !existsSync(program) ? `${program} is not built (scripts/build.sh)` : false;

// Flags for the web engine in tests, shared with the project's other test browsers: nothing leaves the
// machine, media devices are fakes, ICE candidates carry loopback addresses (not mDNS names). Not the
// browsers' self-answering capture prompt: the program answers its own documents' requests.
const flags = JSON.parse(readFileSync(join(root, "tests/chromium-flags.json"), "utf8"));
export const testChromiumFlags = [...flags.offline, ...flags.webrtc];

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, check, { timeout = 20000, interval = 100 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
    }
    await sleep(interval);
  }
}

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

function exited(child) {
  return new Promise((resolveExit) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolveExit({ code: child.exitCode, signal: child.signalCode });
      return;
    }
    child.once("exit", (code, signal) => resolveExit({ code, signal }));
  });
}

export async function stop(child, timeout = 5000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const done = exited(child);
  child.kill("SIGTERM");
  const result = await Promise.race([done, sleep(timeout).then(() => null)]);
  if (!result) {
    child.kill("SIGKILL");
    await done;
  }
}

/** A private X display (Xvfb picks a free display number) with an optional window manager and tray host. */
export class Display {
  static async start({ tray = true, windowManager = false } = {}) {
    const display = new Display();
    // -noreset: without it the server starts afresh whenever its last client leaves, and a program that
    // connects meanwhile is refused or never answered (the program's start-up check leaves just before Qt
    // connects, so a display without a tray host or window manager would refuse now and then).
    display.xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    const number = await new Promise((resolveNumber, reject) => {
      let text = "";
      display.xvfb.stdio[3].on("data", (chunk) => {
        text += chunk;
        if (text.includes("\n")) resolveNumber(text.trim());
      });
      display.xvfb.once("exit", () => reject(new Error("Xvfb ended before it started")));
    });
    display.name = `:${number}`;
    if (windowManager) await display.startWindowManager();
    if (tray) await display.startTray();
    return display;
  }

  /** Starts openbox and waits until it has taken the display (it names itself on the root window). */
  async startWindowManager() {
    this.windowManager = spawn("openbox", ["--sm-disable"], { env: this.env, stdio: "ignore" });
    const openbox = this.windowManager;
    await waitFor(
      "the window manager",
      async () => {
        if (openbox.exitCode !== null || openbox.signalCode !== null) throw new Error("openbox ended");
        const { stdout } = await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env: this.env });
        return stdout.includes("window id #");
      },
      { timeout: 10000 },
    );
  }

  /**
   * Starts trayer and waits for its window. On a loaded machine trayer now and then ends or never maps its
   * window; a fresh one is started then, a few times, before the display counts as broken.
   */
  async startTray() {
    let last;
    for (let attempt = 0; attempt < 3; attempt += 1) {
      // Top edge: a menu opened from the icon drops downwards.
      this.trayer = spawn(
        "trayer",
        ["--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "24"],
        { env: this.env, stdio: "ignore" },
      );
      const trayer = this.trayer;
      try {
        await waitFor(
          "the tray host",
          async () => {
            if (trayer.exitCode !== null || trayer.signalCode !== null) throw new Error("trayer ended");
            return (await this.xdotool("search", "--class", "trayer")).trim();
          },
          { timeout: 10000 },
        );
        return;
      } catch (error) {
        last = error;
        await stop(trayer);
      }
    }
    throw last;
  }

  /** The environment of a program started on this display. */
  get env() {
    return { ...process.env, DISPLAY: this.name };
  }

  async xdotool(...args) {
    const { stdout } = await run("xdotool", args, { env: this.env });
    return stdout;
  }

  /** The mapped windows of the display with their position and size: [{id, x, y, width, height}]. */
  async visibleWindows() {
    const found = await this.xdotool("search", "--onlyvisible", "--name", ".*").catch(() => "");
    const ids = found.split("\n").filter(Boolean);
    const boxes = [];
    for (const id of ids) {
      // A window may go away between the search and the query.
      const geometry = await this.xdotool("getwindowgeometry", id).catch(() => null);
      if (geometry === null) continue;
      const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(geometry) ?? [];
      const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(geometry) ?? [];
      boxes.push({ id, x: Number(x), y: Number(y), width: Number(width), height: Number(height) });
    }
    return boxes;
  }

  /** The X window id that has the input focus. */
  async focusedWindow() {
    return (await this.xdotool("getwindowfocus")).trim();
  }

  /**
   * Maps a plain window that stands in for a game (small, in the top-left corner, beside the main window)
   * and answers its X window id; it lives until the display stops. Give it the focus with `focus(id)`.
   */
  async openPlainWindow(title = "game") {
    const child = spawn(plainWindowTool, [title], { env: this.env, stdio: ["ignore", "pipe", "ignore"] });
    this.plainWindows = [...(this.plainWindows ?? []), child];
    return new Promise((resolveId, reject) => {
      child.stdout.once("data", (chunk) => resolveId(String(chunk).trim()));
      child.once("exit", (code) => reject(new Error(`plain-window ended with ${code}`)));
    });
  }

  /**
   * A fullscreen window of a colour ("RRGGBB") that stands in for a game; it records the button presses it
   * gets, and lives until the display stops. `--unmanaged` among the options maps it without the window
   * manager, as some games do. Answers {id (decimal, as xdotool prints ids), presses: () => ["press <button>
   * <x> <y>"], child}.
   */
  async openFullscreenGame(colour, options = []) {
    const child = spawn(plainWindowTool, ["--fullscreen", ...options, "--colour", colour, "--clicks", "game"], {
      env: this.env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    this.plainWindows = [...(this.plainWindows ?? []), child];
    const lines = [];
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const complete = text.split("\n");
      text = complete.pop();
      lines.push(...complete);
    });
    const id = await waitFor("the game window", () => {
      if (child.exitCode !== null) throw new Error(`plain-window ended with ${child.exitCode}`);
      return lines[0];
    });
    return { id: String(Number(id)), presses: () => lines.slice(1), child };
  }

  /** A box of the screen as the display shows it (a root-window screenshot): pixel(x, y) → [r, g, b] within it. */
  async screenshot({ x, y, width, height }) {
    const { stdout } = await run(
      "import",
      ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-depth", "8", "rgb:-"],
      { env: this.env, encoding: "buffer", maxBuffer: 1 << 22 },
    );
    if (stdout.length !== width * height * 3) throw new Error(`a screenshot of ${stdout.length} bytes`);
    const pixel = (px, py) => [...stdout.subarray((py * width + px) * 3, (py * width + px) * 3 + 3)];
    const pixels = Array.from({ length: width * height }, (_, i) => pixel(i % width, Math.floor(i / width)));
    return { pixel, pixels };
  }

  /** Gives a window the input focus, as a window manager does when the player switches to it. */
  async focus(window) {
    await this.xdotool("windowfocus", "--sync", window);
  }

  async stop() {
    for (const child of this.plainWindows ?? []) await stop(child);
    await stop(this.trayer);
    await stop(this.windowManager);
    await stop(this.xvfb);
  }
}

/** Private HOME and XDG folders for one or more launches of the program. */
export class Profile {
  static async create() {
    const profile = new Profile();
    profile.dir = await mkdtemp(join(tmpdir(), "veriv-e2e-"));
    profile.home = join(profile.dir, "home");
    profile.configHome = join(profile.home, ".config");
    profile.dataHome = join(profile.home, ".local/share");
    profile.runtimeDir = join(profile.dir, "runtime");
    // The system's configuration folders, so that the machine's own never reach a test.
    profile.configDirs = join(profile.dir, "xdg");
    await mkdir(profile.configHome, { recursive: true });
    await mkdir(profile.dataHome, { recursive: true });
    await mkdir(profile.runtimeDir, { recursive: true });
    await chmod(profile.runtimeDir, 0o700);
    return profile;
  }

  get appData() {
    return join(this.dataHome, appId);
  }

  get settingsFile() {
    return join(this.configHome, appId, "settings.conf");
  }

  async writeAppData(relative, content) {
    const file = join(this.appData, relative);
    await mkdir(dirname(file), { recursive: true });
    await writeFile(file, content);
    return file;
  }

  /** Writes the club's provisioning file for every account into the profile's system configuration folder. */
  async writeSystemProvisioning(content) {
    const file = join(this.configDirs, appId, "config.json");
    await mkdir(dirname(file), { recursive: true });
    await writeFile(file, JSON.stringify(content));
    return file;
  }

  /** Writes the client's provisioning file ({serverUrl, livekitUrl, vedeName}) into the application data. */
  async writeProvisioning(content) {
    return this.writeAppData("Velmora Vede/config.json", JSON.stringify(content));
  }

  async remove() {
    await rm(this.dir, { recursive: true, force: true });
  }
}

/** One run of the program. */
export class Host {
  /**
   * @param {Display} display
   * @param {Profile} profile
   * @param {{ args?: string[], env?: object, chromiumFlags?: string[], fakeDevices?: boolean, debugging?: boolean,
   *   debugAddress?: string, executable?: string, root?: string }} options debugAddress: "address:port" of the
   *   remote debugging port (default: a free port on 127.0.0.1); fakeDevices: false plays and captures through
   *   the system's sound server (its devices in `env`) instead of the web engine's fake devices; root: a system
   *   root to run the executable in (chroot; the same paths inside), as `engines` gives
   */
  static async launch(
    display,
    profile,
    {
      args = [],
      env = {},
      chromiumFlags = [],
      fakeDevices = true,
      debugging = true,
      debugAddress,
      executable = program,
      root: systemRoot,
    } = {},
  ) {
    if (!existsSync(executable)) throw new Error(`${executable} does not exist: build it with scripts/build.sh`);
    const host = new Host();
    host.display = display;
    const [debugHost, port] = !debugging ? [null, null] : (debugAddress?.split(":") ?? ["127.0.0.1", await freePort()]);
    host.debugHost = debugHost;
    host.port = port === null ? null : Number(port);
    host.output = "";
    const environment = {
      ...process.env,
      DISPLAY: display.name,
      HOME: profile.home,
      XDG_CONFIG_HOME: profile.configHome,
      XDG_DATA_HOME: profile.dataHome,
      XDG_RUNTIME_DIR: profile.runtimeDir,
      XDG_CONFIG_DIRS: profile.configDirs,
      QTWEBENGINE_CHROMIUM_FLAGS: [
        ...testChromiumFlags.filter((flag) => fakeDevices || flag !== "--use-fake-device-for-media-stream"),
        ...chromiumFlags,
      ].join(" "),
      ...env,
    };
    delete environment.DBUS_SESSION_BUS_ADDRESS;
    if (debugging) environment.QTWEBENGINE_REMOTE_DEBUGGING = `${host.debugHost}:${host.port}`;
    host.startedAt = Date.now();
    // chroot replaces itself with the program: the child's pid is the program's.
    const [command, commandArgs] = systemRoot ? ["chroot", [systemRoot, executable, ...args]] : [executable, args];
    host.child = spawn(command, commandArgs, { env: environment, stdio: ["ignore", "pipe", "pipe"] });
    host.child.stdout.on("data", (chunk) => (host.output += chunk));
    host.child.stderr.on("data", (chunk) => (host.output += chunk));
    host.exit = exited(host.child);
    host.clients = [];
    return host;
  }

  /** The DevTools target of a document, by URL ending ("/index.html", "/overlay.html"). */
  async target(urlEnding = "/index.html") {
    // A start on a machine under load may take longer than a page's wait; the error tells what the program said.
    try {
      return await waitFor(
        `the document ${urlEnding}`,
        async () => {
          if (this.child.exitCode !== null || this.child.signalCode !== null) {
            throw new Error(`the program ended (${this.child.exitCode ?? this.child.signalCode})`);
          }
          const targets = await CDP.List({ host: this.debugHost, port: this.port });
          return targets.find((t) => t.type === "page" && t.url.startsWith("veriv://app") && t.url.endsWith(urlEnding));
        },
        { timeout: 45000 },
      );
    } catch (error) {
      throw new Error(`${error.message}; the program's output:\n${this.output.slice(-3000)}`);
    }
  }

  /** A CDP client on a document, with the Runtime domain on. */
  async connect(urlEnding = "/index.html") {
    const target = await this.target(urlEnding);
    const client = await CDP({ host: this.debugHost, port: this.port, target: target.id });
    this.clients.push(client);
    await client.Runtime.enable();
    return client;
  }

  /** The main document's client (connected once). */
  async main() {
    this.mainClient ??= await this.connect("/index.html");
    return this.mainClient;
  }

  /** Evaluates an expression (awaiting a promise) in the main document and answers its JSON value. */
  async evaluate(expression, client) {
    const c = client ?? (await this.main());
    let answer;
    try {
      answer = await c.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
    } catch (error) {
      // A lost connection: whether the program is still there, and what it said last, tell why.
      const state = this.child.exitCode ?? this.child.signalCode ?? "still running";
      throw new Error(`${error.message} (the program: ${state}); its output:\n${this.output.slice(-3000)}`);
    }
    const { result, exceptionDetails } = answer;
    if (exceptionDetails) {
      throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    }
    return result.value;
  }

  /** Polls an expression in a document until its value is truthy; a timeout tells what the page shows. */
  async waitUntil(expression, { timeout = 20000, interval = 100, client } = {}) {
    try {
      return await waitFor(expression, () => this.evaluate(expression, client), { timeout, interval });
    } catch (error) {
      const shown = await this.evaluate("document.body?.innerText", client).catch((e) => String(e));
      throw new Error(`${error.message}; the page shows: ${shown}`);
    }
  }

  /**
   * Types text into the field `selector` as a keyboard would: focus, then the engine's own text insertion,
   * so the page gets real "input" events (Preact fields read those, not a changed `value`).
   */
  async type(selector, text, client) {
    const c = client ?? (await this.main());
    const focused = await this.evaluate(
      `(() => {
        const field = document.querySelector(${JSON.stringify(selector)});
        field?.focus();
        return field !== null && document.activeElement === field;
      })()`,
      c,
    );
    if (!focused) throw new Error(`no field ${selector} to type into`);
    await c.Input.insertText({ text });
  }

  /** Presses and releases Enter in the focused element (a form's field submits it). */
  async pressEnter(client) {
    const c = client ?? (await this.main());
    const key = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 };
    await c.Input.dispatchKeyEvent({ type: "keyDown", ...key, text: "\r" });
    await c.Input.dispatchKeyEvent({ type: "keyUp", ...key });
  }

  /** Signs in on the login form by nickname, as a player types it. */
  async signInByNickname(nickname, client) {
    const field = "input[placeholder='Никнейм']";
    await this.waitUntil(`document.querySelector(${JSON.stringify(field)}) !== null`, { client });
    await this.type(field, nickname, client);
    await this.pressEnter(client);
  }

  /** Signs in by nickname and waits for the main screen, where the own room can be opened. */
  async signInToMainScreen(nickname, wait) {
    await this.signInByNickname(nickname);
    await this.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, wait);
  }

  /** Waits until a document's bridge exists. */
  async bridgeReady(client) {
    await waitFor("the bridge", () => this.evaluate("typeof window.__VERIV__ === 'object'", client));
  }

  /**
   * Listens for a host event in a document: `handler` is the source of a function that receives
   * {event, id, payload}. Answers the listener's id.
   */
  async listen(event, handler, client) {
    await this.bridgeReady(client);
    return this.evaluate(
      `window.__VERIV__.invoke("plugin:event|listen", {
        event: ${JSON.stringify(event)},
        target: { kind: "Any" },
        handler: window.__VERIV__.callback(${handler}),
      })`,
      client,
    );
  }

  /** Calls window.__VERIV__.invoke and answers {ok, value} (value: the result or the rejection). */
  async invoke(command, args, client) {
    const call = `window.__VERIV__.invoke(${JSON.stringify(command)}, ${args === undefined ? "undefined" : JSON.stringify(args)})
      .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))`;
    await this.bridgeReady(client);
    return this.evaluate(call, client);
  }

  /** The X window id of the main window (visible or not): --all, as xdotool matches either condition by default. */
  async mainWindow() {
    return waitFor("the main window", async () => {
      const ids = (await this.display.xdotool("search", "--all", "--pid", String(this.child.pid), "--name", "^Velmora"))
        .trim()
        .split("\n")
        .filter(Boolean);
      return ids[0];
    });
  }

  async isMainVisible() {
    const window = await this.mainWindow();
    // xdotool answers status 1 when it finds none.
    const visible = (
      await this.display
        .xdotool("search", "--all", "--onlyvisible", "--pid", String(this.child.pid), "--name", "^Velmora")
        .catch(() => "")
    )
      .trim()
      .split("\n");
    return visible.includes(window);
  }

  /** Asks the main window to close, as a window manager's close button does. */
  async closeMain() {
    const window = await this.mainWindow();
    await run(closeWindowTool, [window], { env: { ...process.env, DISPLAY: this.display.name } });
  }

  /** Waits for the process to end and answers {code, signal}. */
  async waitForExit(timeout = 20000) {
    const result = await Promise.race([this.exit, sleep(timeout).then(() => null)]);
    if (!result) throw new Error(`the program did not end within ${timeout} ms; output:\n${this.output}`);
    return result;
  }

  async stop() {
    for (const client of this.clients) {
      await client.close().catch(() => {});
    }
    this.clients = [];
    await stop(this.child);
  }
}
