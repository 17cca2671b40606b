// scripts/setup.sh on made-up machines: a copy of the script in a scratch tree, with fake id, dpkg-query,
// apt-get, apt-cache, node and npm on its PATH that record what the script asked of them.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { chmod, copyFile, mkdir, mkdtemp, rm, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { root } from "../host-e2e/lib/host.mjs";

const nodeFolders = ["client", "tools/club-server", "tools/media-server", "tests/host-e2e"];
let scratch;

async function script(path, text) {
  await writeFile(path, `#!/bin/sh\n${text}\n`);
  await chmod(path, 0o755);
}

/** A fake node printing `version`, and npm beside it. */
async function installNode(bin, version) {
  await script(join(bin, "node"), `echo ${version}`);
  await script(join(bin, "npm"), `echo "npm $* in $PWD" >> "$FAKE_LOG"; mkdir -p node_modules`);
}

/**
 * Runs the script copy as the described machine: `installed` Debian packages ("all" for every one),
 * `uid`, Node's version (or none), Debian's candidate nodejs version, and whether apt exists.
 */
async function setup(mode, { installed = [], uid = 0, node = "v20.20.2", debianNode = "18.20.4", apt = true }) {
  const machine = await mkdtemp(join(scratch, "machine-"));
  const tree = join(machine, "tree");
  const bin = join(machine, "bin");
  const log = join(machine, "calls.log");
  await mkdir(join(tree, "scripts"), { recursive: true });
  await mkdir(bin);
  await writeFile(log, "");
  await copyFile(join(root, "scripts/setup.sh"), join(tree, "scripts/setup.sh"));
  for (const folder of nodeFolders) {
    await mkdir(join(tree, folder), { recursive: true });
    await writeFile(join(tree, folder, "package-lock.json"), "{}\n");
  }
  // The real LiveKit server's install stands in by a note of its call.
  await mkdir(join(tree, "tools/livekit"), { recursive: true });
  await script(join(tree, "tools/livekit/install.sh"), `echo "livekit install" >> "$FAKE_LOG"`);
  for (const tool of ["dirname", "sed", "grep", "cmp", "cp", "mkdir", "chmod"]) {
    await symlink(spawnSync("sh", ["-c", `command -v ${tool}`]).stdout.toString().trim(), join(bin, tool));
  }
  await script(join(bin, "id"), `echo ${uid}`);
  if (node) await installNode(bin, node);
  if (apt) {
    const all = installed === "all";
    await script(
      join(bin, "dpkg-query"),
      all ? `printf 'install ok installed'` : `for p in ${installed.join(" ")}; do [ "$p" = "$3" ] && printf 'install ok installed' && exit 0; done; exit 1`,
    );
    await script(join(bin, "apt-cache"), `echo "  Candidate: ${debianNode}"`);
    // Installing nodejs gives Debian's candidate.
    await script(
      join(bin, "apt-get"),
      `echo "apt-get $*" >> "$FAKE_LOG"
       case " $* " in *" nodejs "*) printf '#!/bin/sh\\necho v${debianNode}\\n' > "${bin}/node"; chmod +x "${bin}/node"
         printf '#!/bin/sh\\nmkdir -p node_modules\\n' > "${bin}/npm"; chmod +x "${bin}/npm";; esac`,
    );
  }
  const result = spawnSync("/bin/bash", [join(tree, "scripts/setup.sh"), ...(mode ? [mode] : [])], {
    env: { PATH: bin, FAKE_LOG: log },
    encoding: "utf8",
  });
  const calls = readFileSync(log, "utf8").split("\n").filter(Boolean);
  const install = calls.find((call) => call.startsWith("apt-get ") && call.includes(" install "));
  return {
    status: result.status,
    stderr: result.stderr,
    calls,
    installed: install ? install.slice(install.indexOf(" --no-install-recommends ") + 25).split(" ") : [],
    npmFolders: calls.filter((call) => call.startsWith("npm ci")).map((call) => call.slice(call.indexOf(`${tree}/`) + tree.length + 1)),
  };
}

before(async () => {
  scratch = await mkdtemp(join(tmpdir(), "veriv-setup-"));
});

after(async () => {
  await rm(scratch, { recursive: true, force: true });
});

const testTools = ["chromium", "mingw-w64", "wine", "libgtest-dev", "lintian", "appstream", "desktop-file-utils"];

test("run installs what building and running need, and no test tools", async () => {
  const machine = await setup("run", {});
  assert.equal(machine.status, 0, machine.stderr);
  for (const needed of ["cmake", "qt6-webengine-dev", "libqt6webenginecore6-bin", "libbrotli-dev", "dpkg-dev", "xvfb"]) {
    assert.ok(machine.installed.includes(needed), `${needed} not installed: ${machine.installed}`);
  }
  for (const tool of testTools) assert.ok(!machine.installed.includes(tool), `${tool} installed for running`);
  assert.deepEqual(machine.npmFolders, ["client", "tools/club-server", "tools/media-server"]);
  assert.ok(!machine.calls.includes("livekit install"), "the real LiveKit server installed for running");
  // Other installs may hold apt's lock: every apt-get call waits for it.
  for (const call of machine.calls.filter((c) => c.startsWith("apt-get"))) {
    assert.match(call, /^apt-get -o DPkg::Lock::Timeout=600 /);
  }
});

test("test (the default) adds the test tools and the real program's test packages", async () => {
  for (const mode of ["test", undefined]) {
    const machine = await setup(mode, {});
    assert.equal(machine.status, 0, machine.stderr);
    for (const tool of [...testTools, "cmake"]) assert.ok(machine.installed.includes(tool), `${mode}: ${tool}`);
    assert.deepEqual(machine.npmFolders, nodeFolders);
    assert.ok(machine.calls.includes("livekit install"), `${mode}: the real LiveKit server not installed`);
  }
});

test("refusals say what is wrong and install nothing", async () => {
  const cases = [
    { title: "not root, packages missing", machine: { uid: 1000 }, says: /needs root: run 'sudo scripts\/setup\.sh run'.*missing: cmake/ },
    { title: "no apt", machine: { apt: false }, says: /needs apt .* to install: cmake/ },
    { title: "Node 18", machine: { node: "v18.19.0", installed: "all" }, says: /Node\.js 20 or newer .*found: v18\.19\.0.*NodeSource/ },
    { title: "no Node, Debian offers 18", machine: { node: null }, says: /Node\.js 20 or newer .*found: none/ },
  ];
  for (const { title, machine, says } of cases) {
    const result = await setup("run", machine);
    assert.equal(result.status, 1, title);
    assert.match(result.stderr.replace(/\s+/g, " "), says, title);
    assert.deepEqual(result.installed, [], `${title}: installed ${result.installed}`);
    assert.deepEqual(result.npmFolders, [], title);
  }
});

test("a ready machine needs neither root nor apt, and Debian's Node 20 is taken where it exists", async () => {
  const ready = await setup("run", { uid: 1000, installed: "all" });
  assert.equal(ready.status, 0, ready.stderr);
  assert.deepEqual(ready.calls.filter((c) => c.startsWith("apt-get")), []);

  const debian13 = await setup("run", { node: null, debianNode: "20.19.2" });
  assert.equal(debian13.status, 0, debian13.stderr);
  assert.ok(debian13.installed.includes("nodejs") && debian13.installed.includes("npm"), `${debian13.installed}`);
});

test("root (inside the Debian 13 root) installs building, the suites' tools and Debian's nodejs, runs no npm", async () => {
  // Node 18 on the path does not stop it: the suites run on the root's own nodejs, installed here.
  for (const node of [null, "v18.19.0"]) {
    const root = await setup("root", { node, debianNode: "20.19.2" });
    assert.equal(root.status, 0, root.stderr);
    for (const needed of ["qt6-webengine-dev", "libgtest-dev", "openbox", "lintian", "xvfb", "nodejs"]) {
      assert.ok(root.installed.includes(needed), `${node}: ${needed} not installed: ${root.installed}`);
    }
    for (const tool of ["chromium", "mingw-w64", "wine", "npm", "debootstrap"]) {
      assert.ok(!root.installed.includes(tool), `${node}: ${tool} installed in the root`);
    }
    assert.deepEqual(root.npmFolders, [], `${node}: npm ci ran`);
  }
});
