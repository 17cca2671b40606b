// The microphone's strong noise suppressor (RNNoise) inside the real program's web view (Qt WebEngine 6.4,
// Chromium 102), switched on in the sound tab as a player would: the worklet and the WebAssembly binary come
// from the program's own documents under their content security policy, with the SIMD build where the
// engine has WebAssembly SIMD and the plain one where not.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Display, Host, Profile, skipWithoutProgram } from "../lib/host.mjs";
import { startClubServer, startMediaServer } from "../lib/servers.mjs";

const CLUB = "127.0.2.90";
const CLUB_NAME = "Клуб Тишина";
const CASES = [
  { title: "with WebAssembly SIMD", flags: [], binary: /rnnoise_simd-[^/]*\.wasm$/, debug: "127.0.2.91:9341" },
  {
    title: "without WebAssembly SIMD",
    flags: ["--js-flags=--no-experimental-wasm-simd"],
    binary: /rnnoise-[^/]*\.wasm$/,
    debug: "127.0.2.92:9342",
  },
];

describe("the noise suppressor in the real program", { skip: skipWithoutProgram }, () => {
  let media;
  let club;
  before(async () => {
    media = await startMediaServer(CLUB);
    club = await startClubServer(CLUB, { clubName: CLUB_NAME, mediaUrl: `ws://${CLUB}:7880` });
  });
  after(async () => {
    await club?.stop();
    await media?.stop();
  });

  for (const { title, flags, binary, debug } of CASES) {
    test(`runs ${title}: no fallback, the binary read from the program's documents`, async () => {
      const display = await Display.start({ tray: false });
      const profile = await Profile.create();
      await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
      const host = await Host.launch(display, profile, { debugAddress: debug, chromiumFlags: flags });
      try {
        const lines = [];
        const main = await host.main();
        main.Runtime.consoleAPICalled(({ args }) => lines.push(args.map((a) => a.value ?? a.description).join(" ")));
        // The club server remembers this machine after the first case, which then comes in signed in.
        await host.waitUntil(`document.querySelector("input[placeholder='Никнейм'], .room-connect-btn") !== null`);
        if (await host.evaluate(`document.querySelector("input[placeholder='Никнейм']") !== null`)) {
          await host.signInByNickname("Тихоня");
        }
        await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`);
        const strong = `document.querySelector(".toggle[aria-label='Усиленное подавление шума']")`;
        await host.evaluate(`document.querySelector(".header-btn[data-tooltip='Настройки']").click()`);
        await host.waitUntil(`${strong} !== null`);
        await host.evaluate(`${strong}.click()`);
        await host.waitUntil(`${strong}.getAttribute("aria-checked") === "true"`);
        await host.evaluate(`document.querySelector(".modal-overlay").click()`);
        await host.evaluate(`document.querySelector(".room-connect-btn").click()`);
        await host.waitUntil(`document.querySelector(".participant-status")?.textContent === "В комнате"`, { timeout: 30000 });
        const said = lines.filter((line) => /Noise suppressor|Microphone error/.test(line));
        assert.equal(said.length, 1, said.join("\n"));
        assert.match(said[0], /^\[VoiceRoom\] Noise suppressor loaded: /);
        assert.match(said[0], binary);
      } finally {
        await host.stop();
        await display.stop();
        await profile.remove();
      }
    });
  }
});
