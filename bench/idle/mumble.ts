// Mumble, Debian's native Qt voice client, as the reference for what an open microphone may cost: its
// server (murmurd) on loopback with no announcement on the network, and its client under the benchmark's
// display on the same private sound server as the program. A second client is the other player.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { chmod, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { sleep, waitFor, type Display } from "../../tests/host-e2e/lib/host.mjs";

const run = promisify(execFile);

/** Mumble's transmission modes (its setting "audio/transmit"). */
export const TRANSMIT = { continuous: 0, voiceActivity: 1, pushToTalk: 2 } as const;
export type Transmit = (typeof TRANSMIT)[keyof typeof TRANSMIT];

/** Why Mumble cannot be measured here, or null when its client, its server and openssl are installed. */
export async function mumbleMissing(): Promise<string | null> {
  for (const tool of ["mumble", "murmurd", "openssl"]) {
    try {
      await run("which", [tool]);
    } catch {
      return `${tool} is not installed (apt-get install mumble mumble-server openssl)`;
    }
  }
  return null;
}

export interface MumbleServer {
  url(name: string): string;
  /** Resolves once the server has authenticated the user `name` since `from` characters of its log. */
  authenticated(name: string, from: number): Promise<void>;
  logLength(): number;
  stop(): Promise<void>;
}

const ended = (child: ChildProcess) =>
  new Promise<void>((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });

export async function startMumbleServer(address: string, port = 64738): Promise<MumbleServer> {
  const dir = await mkdtemp(join(tmpdir(), "veriv-murmur-"));
  // Started as root, murmurd takes the identity of Debian's mumble-server user, which must write here.
  await chmod(dir, 0o777);
  const ini = [
    `database=${join(dir, "murmur.sqlite")}`,
    `host=${address}`,
    `port=${port}`,
    "bonjour=false",
    "allowping=false",
    "bandwidth=72000",
    "users=16",
  ].join("\n");
  await writeFile(join(dir, "murmur.ini"), `${ini}\n`);
  const child = spawn("murmurd", ["-fg", "-ini", join(dir, "murmur.ini")], { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stdout.on("data", (chunk) => (log += chunk));
  child.stderr.on("data", (chunk) => (log += chunk));
  await waitFor("murmurd", () => {
    if (child.exitCode !== null) throw new Error(`murmurd ended:\n${log}`);
    return log.includes("Server listening on");
  });
  return {
    url: (name) => `mumble://${encodeURIComponent(name)}@${address}:${port}/?version=1.3.0`,
    logLength: () => log.length,
    authenticated: (name, from) =>
      waitFor(`${name} on murmurd`, () => log.slice(from).includes(`:${name}(-1)> Authenticated`), {
        timeout: 30000,
      }).then(() => undefined),
    async stop() {
      await ended(child);
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** One player's Mumble: a home of its own with a certificate and settings, launched again for each mode. */
export class MumblePlayer {
  child: ChildProcess | null = null;
  private constructor(
    readonly name: string,
    readonly home: string,
    private readonly display: Display,
    private readonly env: NodeJS.ProcessEnv,
  ) {}

  static async create(name: string, display: Display, soundEnv: { PULSE_SERVER: string }): Promise<MumblePlayer> {
    const home = await mkdtemp(join(tmpdir(), "veriv-mumble-"));
    // An identity of its own, where Mumble looks for a backup, so that it starts without its certificate
    // wizard.
    await mkdir(join(home, "Documents"));
    await run("openssl", [
      "req",
      "-x509",
      "-newkey",
      "rsa:2048",
      "-nodes",
      "-days",
      "30",
      "-subj",
      "/CN=bench",
      "-keyout",
      join(home, "key.pem"),
      "-out",
      join(home, "cert.pem"),
    ]);
    await run("openssl", [
      "pkcs12",
      "-export",
      "-passout",
      "pass:",
      "-inkey",
      join(home, "key.pem"),
      "-in",
      join(home, "cert.pem"),
      "-out",
      join(home, "Documents", "MumbleAutomaticCertificateBackup.p12"),
    ]);
    const env = {
      ...process.env,
      ...soundEnv,
      DISPLAY: display.name,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
    };
    return new MumblePlayer(name, home, display, env);
  }

  /**
   * Starts the client in a transmission mode and waits until the server has it. Its settings are those a
   * player gets, less the first-run wizards, the update checks and speech synthesis; its first connection
   * accepts the server's self-signed certificate as a player would, which Mumble then remembers.
   */
  async launch(server: MumbleServer, transmit: Transmit): Promise<void> {
    const settings = [
      "[General]",
      "lastupdate=2",
      "[audio]",
      "input=PulseAudio",
      "output=PulseAudio",
      `transmit=${transmit}`,
      "[ui]",
      "updatecheck=false",
      "plugincheck=false",
      "usage=false",
      "[tts]",
      "enable=false",
    ].join("\n");
    await mkdir(join(this.home, ".config", "Mumble"), { recursive: true });
    await writeFile(join(this.home, ".config", "Mumble", "Mumble.conf"), `${settings}\n`);
    const from = server.logLength();
    const child = spawn("mumble", ["--multiple", "--noidentity", server.url(this.name)], {
      env: this.env,
      stdio: "ignore",
    });
    this.child = child;
    const connected = server.authenticated(this.name, from);
    let done = false;
    void connected.then(() => (done = true)).catch(() => undefined);
    // The certificate question is a window named "Mumble" (the main window's name carries the version).
    while (!done) {
      if (child.exitCode !== null) throw new Error(`mumble (${this.name}) ended with ${child.exitCode}`);
      const question = (await this.display.xdotool("search", "--onlyvisible", "--name", "^Mumble$").catch(() => ""))
        .split("\n")
        .find(Boolean);
      if (question) await this.display.xdotool("windowfocus", "--sync", question, "key", "alt+y").catch(() => "");
      await Promise.race([connected, sleep(300)]);
    }
  }

  /** Mutes or unmutes the running client, through its remote control socket in its home. */
  async mute(muted: boolean): Promise<void> {
    await run("mumble", ["rpc", muted ? "mute" : "unmute"], { env: this.env });
  }

  async quit(): Promise<void> {
    if (this.child) await ended(this.child);
    this.child = null;
  }

  async remove(): Promise<void> {
    await this.quit();
    await rm(this.home, { recursive: true, force: true });
  }
}
