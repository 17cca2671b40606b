// The Debian package, built as a club's admin builds it: without the test tools and with the client built
// beforehand (no Node in the build). Unpacked into a scratch folder, checked with Debian's own tools, and its
// program started from there under Xvfb.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { createWriteStream, existsSync, readFileSync, readdirSync } from "node:fs";
import { mkdtemp, mkdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { Display, Host, Profile, appId, freePort, productVersion, root } from "../host-e2e/lib/host.mjs";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
// VERIV_PACKAGE_BUILD: another build folder, relative to the tree (the Debian 13 root builds its own there).
const buildDir = join(root, process.env.VERIV_PACKAGE_BUILD ?? "build-package");
const log = join(buildDir, "package-test.log");
const desktopFile = `/usr/share/applications/${appId}.desktop`;
const metainfoFile = `/usr/share/metainfo/${appId}.metainfo.xml`;

// Lintian warnings the package keeps, by tag, each with its reason (the README lists them too). None today.
const keptLintianWarnings = {};

let scratch;
let deb;

/** Runs a build step with its output in build-package/package-test.log; a failure quotes the log's end. */
async function step(command, args, options = {}) {
  await mkdir(buildDir, { recursive: true });
  const out = createWriteStream(log, { flags: "a" });
  await new Promise((resolve) => out.once("open", resolve));
  out.write(`$ ${command} ${args.join(" ")}\n`);
  const child = spawn(command, args, { ...options, stdio: ["ignore", out, out] });
  const code = await new Promise((resolve) => child.once("exit", resolve));
  out.end();
  if (code !== 0) {
    const tail = readFileSync(log, "utf8").split("\n").slice(-40).join("\n");
    throw new Error(`${command} ${args.join(" ")} failed (${code}):\n${tail}`);
  }
}

/** Runs one of Debian's checkers; a failure quotes what it printed. */
async function check(command, args) {
  await run(command, args).catch((error) => {
    throw new Error(`${command} ${args.join(" ")} failed:\n${error.stdout}${error.stderr}`);
  });
}

/** The keys of a desktop entry's [Desktop Entry] group. */
function desktopKeys(text) {
  const group = text.split(/^\[/m).find((part) => part.startsWith("Desktop Entry]")) ?? "";
  return Object.fromEntries(
    group
      .split("\n")
      .slice(1)
      .filter((line) => line.includes("=") && !line.startsWith("#"))
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
}

before(
  async () => {
    await rm(log, { force: true });
    await step("cmake", [
      "-S", root, "-B", buildDir, "-DCMAKE_BUILD_TYPE=Release",
      // No GoogleTest, no test tools, no Node: the client comes from the main build's client/dist.
      "-DBUILD_TESTING=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
      "-DVERIV_BUILD_CLIENT=OFF", `-DVERIV_CLIENT_DIST=${join(root, "client/dist")}`,
      `-DVERIV_WERROR=${process.env.CI === "true" ? "ON" : "OFF"}`,
    ]);
    await step("cmake", ["--build", buildDir, `-j${process.env.JOBS ?? 2}`]);
    await rm(join(buildDir, "package"), { recursive: true, force: true });
    await step("cpack", [], { cwd: buildDir });
    const built = readdirSync(join(buildDir, "package")).filter((name) => name.endsWith(".deb"));
    assert.deepEqual(built, [`velmora-vede-veriv_${productVersion}_amd64.deb`]);
    deb = join(buildDir, "package", built[0]);
    scratch = await mkdtemp(join(tmpdir(), "veriv-package-"));
    await run("dpkg-deb", ["-x", deb, scratch]);
  },
  { timeout: 30 * 60 * 1000 },
);

after(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test("the build without test tools has no tests and no test helpers", () => {
  for (const built of ["host/app/app_tests", "host/commands/commands_tests", "test-tools/close-window"]) {
    assert.equal(existsSync(join(buildDir, built)), false, built);
  }
});

test("configuring says what is missing for building the client", async (t) => {
  const fake = await mkdtemp(join(tmpdir(), "veriv-configure-"));
  t.after(() => rm(fake, { recursive: true, force: true }));
  const oldNode = join(fake, "node");
  await writeFile(oldNode, "#!/bin/sh\necho v18.19.0\n", { mode: 0o755 });
  await mkdir(join(fake, "empty-dist"));
  const cases = [
    { title: "Node older than 20", args: [`-DVERIV_NODE=${oldNode}`], says: /needs Node\.js 20 or newer; \S+ is "v18\.19\.0"/ },
    {
      title: "no built client for an offline build",
      args: ["-DVERIV_BUILD_CLIENT=OFF", `-DVERIV_CLIENT_DIST=${join(fake, "empty-dist")}`],
      says: /holds no built client/,
    },
  ];
  for (const { title, args, says } of cases) {
    const configured = await run("cmake", ["-S", root, "-B", join(fake, "build"), "-DBUILD_TESTING=OFF", ...args]).then(
      () => null,
      (error) => error,
    );
    assert.ok(configured, `${title}: configuring succeeded`);
    // CMake wraps its messages: compare with single spaces.
    assert.match(configured.stderr.replace(/\s+/g, " "), says, title);
    await rm(join(fake, "build"), { recursive: true, force: true });
  }
});

test("the package holds the program, its desktop entry, icons, metainfo and documents", async () => {
  const { stdout } = await run("dpkg-deb", ["--contents", deb]);
  const files = stdout
    .split("\n")
    .filter((line) => line.startsWith("-"))
    .map((line) => line.slice(line.indexOf("./") + 1))
    .sort();
  const expected = readFileSync(join(here, "files.txt"), "utf8").split("\n").filter(Boolean).sort();
  assert.deepEqual(files, expected);
});

test("the control fields: version from VERSION, section, and the libraries' packages found from the binary", async () => {
  const field = async (name) => (await run("dpkg-deb", ["--field", deb, name])).stdout.trim();
  assert.equal(await field("Package"), "velmora-vede-veriv");
  assert.equal(await field("Version"), productVersion);
  assert.equal(await field("Section"), "net");
  assert.equal(await field("Architecture"), "amd64");
  assert.match(await field("Maintainer"), /^.+ <[^@\s]+@[^@\s]+>$/);
  const depends = (await field("Depends")).split(/,\s*/).map((entry) => entry.split(" ")[0]);
  for (const needed of [
    "libqt6webenginecore6",
    "libqt6webenginecore6-bin",
    "libqt6webenginewidgets6",
    "libqt6webchannel6",
    "libqt6widgets6",
    "libx11-6",
    "libxi6",
    "libxss1",
    "libbrotli1",
  ]) {
    assert.ok(depends.includes(needed), `Depends lacks ${needed}: ${depends.join(", ")}`);
  }
});

test("apt can install the package here: its dependencies resolve (simulated)", async () => {
  const { stdout } = await run("apt-get", ["--simulate", "-o", "DPkg::Lock::Timeout=600", "install", deb]);
  assert.match(stdout, /^Inst velmora-vede-veriv /m);
});

test("the desktop entry validates, starts the installed program and names its icon and window class", async () => {
  const file = join(scratch, desktopFile);
  await check("desktop-file-validate", [file]);
  const keys = desktopKeys(readFileSync(file, "utf8"));
  assert.equal(keys.Name, "Velmora Vede Veriv");
  assert.match(keys.Comment, /[а-яё]/i, "the comment is in Russian");
  assert.equal(keys.Categories, "Network;InstantMessaging;AudioVideo;");
  assert.equal(keys.Icon, appId);
  assert.equal(keys.StartupWMClass, appId);
  assert.ok(existsSync(join(scratch, "usr/bin", keys.Exec.split(" ")[0])), `Exec=${keys.Exec} is not in /usr/bin`);
});

test("every icon is a PNG of its folder's size", () => {
  const sizes = [16, 24, 32, 48, 64, 256];
  for (const size of sizes) {
    const png = readFileSync(join(scratch, `usr/share/icons/hicolor/${size}x${size}/apps/${appId}.png`));
    assert.equal(png.subarray(1, 4).toString(), "PNG", `${size}: not a PNG`);
    // IHDR: width and height, big-endian, at bytes 16 and 20.
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `${size}x${size}`);
  }
});

test("the metainfo validates, goes with the desktop entry and names this release", async () => {
  await check("appstreamcli", ["validate", "--no-net", join(scratch, metainfoFile)]);
  // The tree check also finds the desktop entry that the metainfo launches.
  await check("appstreamcli", ["validate-tree", "--no-net", scratch]);
  const metainfo = readFileSync(join(scratch, metainfoFile), "utf8");
  assert.match(metainfo, new RegExp(`<release version="${productVersion.replaceAll(".", "\\.")}" date="\\d{4}-\\d{2}-\\d{2}"`));
  assert.ok(metainfo.includes(`<launchable type="desktop-id">${appId}.desktop</launchable>`));
  assert.match(metainfo, /<summary>[^<]*[а-яё][^<]*<\/summary>/i, "the summary is in Russian");
});

test("lintian finds no errors and no warnings but the kept ones", async () => {
  const { stdout } = await run("lintian", ["--no-tag-display-limit", deb]).catch((error) => error);
  const tags = stdout.split("\n").filter((line) => /^[EW]: /.test(line));
  const unexplained = tags.filter((line) => !(line.startsWith("W: ") && line.split(" ")[2] in keptLintianWarnings));
  assert.deepEqual(unexplained, []);
});

test("the unpacked program starts under Xvfb and shows its first page", async (t) => {
  const display = await Display.start();
  const profile = await Profile.create();
  let host;
  t.after(async () => {
    await host?.stop();
    await display.stop();
    await profile.remove();
  });
  // A club server address on loopback where nothing listens: the program opens on its sign-in form.
  await profile.writeProvisioning({ serverUrl: `http://127.0.0.1:${await freePort()}`, vedeName: "Клуб" });
  const offline = JSON.parse(readFileSync(join(root, "tests/chromium-flags.json"), "utf8")).offline;
  host = await Host.launch(display, profile, {
    executable: join(scratch, "usr/bin/velmora-vede-veriv"),
    // A Wayland session: the program must take X11 (here Xvfb) and say so.
    env: { QTWEBENGINE_CHROMIUM_FLAGS: offline.join(" "), XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: "wayland-veriv-test" },
  });
  await host.waitUntil(`document.querySelector("input[placeholder='Никнейм']") !== null`, { timeout: 60000 });
  assert.equal(await host.isMainVisible(), true);
  assert.match(host.output, /^\[Platform\] Wayland session: running through XWayland/m);

  // The window's class is the desktop entry's StartupWMClass, so desktops group the window with the entry.
  const { stdout } = await run("xprop", ["-id", await host.mainWindow(), "WM_CLASS"], { env: display.env });
  const windowClass = /"([^"]*)"\s*$/.exec(stdout.trim())?.[1];
  assert.equal(windowClass, desktopKeys(readFileSync(join(scratch, desktopFile), "utf8")).StartupWMClass);
});
