// Where the page's sound can go: the output device a player chooses reaches an audio element on every engine,
// and the audio graph itself (AudioContext.setSinkId, Chromium 110 and later) on Qt 6.8's engine, so that the
// client can route everything it plays through the graph there and through one element on Qt 6.4.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { Display, Host, Profile, freePort, skipWithoutProgram } from "../lib/host.mjs";

let display;
let profile;
let host;

before(async () => {
  if (skipWithoutProgram) return;
  display = await Display.start({ tray: false });
  profile = await Profile.create();
  await profile.writeProvisioning({ serverUrl: `http://127.0.0.1:${await freePort()}`, vedeName: "Клуб" });
  host = await Host.launch(display, profile);
  await host.bridgeReady();
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
});

/** Routes a sound source of `kind` ("element" or "graph") to `device` and answers the sink or the refusal. */
const route = (kind, device) => `(async () => {
  const target = ${JSON.stringify(kind)} === "element" ? new Audio() : new AudioContext();
  try {
    await target.setSinkId(${JSON.stringify(device)});
    return { sink: target.sinkId };
  } catch (error) {
    return { refused: error.name };
  } finally {
    if (target.close) await target.close();
  }
})()`;

test("the chosen output reaches an element on every engine, and the graph where the engine has it", { skip: skipWithoutProgram }, async () => {
  const chromium = Number(/Chrome\/(\d+)/.exec(await host.evaluate("navigator.userAgent"))?.[1]);
  const graphRoutes = chromium >= 110;
  assert.equal(await host.evaluate("typeof HTMLMediaElement.prototype.setSinkId"), "function");
  assert.equal(await host.evaluate("typeof AudioContext.prototype.setSinkId"), graphRoutes ? "function" : "undefined");
  const kinds = graphRoutes ? ["element", "graph"] : ["element"];
  for (const kind of kinds) {
    // "" is the system's default output; a device that does not exist is refused, not taken silently.
    assert.deepEqual(await host.evaluate(route(kind, "")), { sink: "" }, `${kind}: the default output`);
    assert.deepEqual(await host.evaluate(route(kind, "no-such-device")), { refused: "NotFoundError" }, `${kind}: an unknown device`);
  }
});
