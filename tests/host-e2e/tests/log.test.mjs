// The log file in the real program: the host's lines and the page's console lines under the XDG state
// folder, secrets taken out, nothing of the page added to the terminal.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFile, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Display, Host, Profile, appId, waitFor } from "../lib/host.mjs";

const STAMP = String.raw`\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z`;

let display;
let profile;
let host;
let logFile;

before(async () => {
  display = await Display.start({ tray: false });
  profile = await Profile.create();
  await profile.writeProvisioning({ serverUrl: "http://127.0.0.1:3003", vedeName: "Клуб" });
  const stateHome = join(profile.dir, "state");
  logFile = join(stateHome, appId, "veriv.log");
  host = await Host.launch(display, profile, { env: { XDG_STATE_HOME: stateHome } });
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
});

const logText = () => readFile(logFile, "utf8").catch(() => "");

test("the log file holds the host's lines and the page's console lines, without their secrets", async () => {
  assert.deepEqual(await host.invoke("start_ptt_listener", { key: "F8" }), { ok: true, value: "PTT listener started" });
  await host.evaluate(`(() => {
    console.log("[E2E] signed in token=e2e-secret-1 with Bearer e2e-secret-2");
    console.error("[E2E] failed: {\\"access_token\\":\\"e2e-secret-3\\"}");
  })()`);
  const text = await waitFor("the lines in the log file", async () => {
    const now = await logText();
    return now.includes("[E2E] failed") && now.includes("[PTT] Combo saved") ? now : null;
  });

  // The host's lines, each as the terminal got it, behind its time stamp.
  assert.match(text, new RegExp(`^${STAMP} \\[PTT\\] start_ptt_listener called with key: F8$`, "m"));
  assert.match(host.output, /^\[PTT\] start_ptt_listener called with key: F8$/m);
  // The page's lines, tagged with their document and level; the secrets are gone.
  assert.match(
    text,
    new RegExp(`^${STAMP} \\[Console /index\\.html\\] \\[E2E\\] signed in token=\\[redacted\\] with Bearer \\[redacted\\]$`, "m"),
  );
  assert.match(text, new RegExp(`^${STAMP} \\[Console error /index\\.html\\] \\[E2E\\] failed: \\{"access_token":"\\[redacted\\]"\\}$`, "m"));
  assert.doesNotMatch(text, /e2e-secret/);
  // Each line of the file begins with its time: nothing spills over.
  for (const line of text.split("\n").filter(Boolean)) assert.match(line, new RegExp(`^(${STAMP} |    )`));
  // A console line that the engine did not print before is not printed now.
  assert.doesNotMatch(host.output, /signed in token=/);
  assert.equal((await stat(logFile)).mode & 0o777, 0o600);
});

test("a second launch that hands over writes nothing of its own to the file", async () => {
  const second = await Host.launch(display, profile, { env: { XDG_STATE_HOME: join(profile.dir, "state") }, debugging: false });
  assert.deepEqual(await second.waitForExit(), { code: 0, signal: null });
  const text = await waitFor("the hand-over in the log file", async () => {
    const now = await logText();
    return now.includes("[Instance] A second launch handed over") ? now : null;
  });
  // Both copies print the start-up notes they meet before the hand-over; only the serving copy's reach the file.
  const notes = (output) => output.split("\n").filter((line) => line.startsWith("[Platform] ")).length;
  assert.equal(notes(second.output), notes(host.output));
  assert.equal(text.split("\n").filter((line) => / \[Platform\] /.test(line)).length, notes(host.output));
});

test("a state folder that cannot be made leaves the program running without the file, saying so once", async () => {
  const blocked = join(profile.dir, "blocked");
  await writeFile(blocked, "a file where the state folder would be");
  const other = await Profile.create();
  const copy = await Host.launch(display, other, { env: { XDG_STATE_HOME: blocked } });
  try {
    await copy.bridgeReady();
    assert.deepEqual(await copy.invoke("stop_ptt_listener", {}), { ok: true, value: "PTT listener stopped" });
    const said = copy.output.split("\n").filter((line) => line.startsWith("[Log] "));
    assert.deepEqual(said, [`[Log] Running without a log file: cannot create the folder ${join(blocked, appId)}: Not a directory`]);
  } finally {
    await copy.stop();
    await other.remove();
  }
});
