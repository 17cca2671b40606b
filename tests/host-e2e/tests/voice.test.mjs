// The real program's web view (Qt WebEngine) joins a room and publishes its microphone (Chromium's fake capture
// device stands in for a sound card under Xvfb), on each media server: ours and the real LiveKit server; voice
// activation's worklet runs in it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Display, Host, Profile, skipWithoutProgram, waitFor } from "../lib/host.mjs";
import { mediaServers, startClubServer } from "../lib/servers.mjs";

// Addresses of their own on loopback, so the other suites' servers and debugging ports do not collide.
const CLUB = "127.0.2.30";
const DEBUG = "127.0.2.31:9334";
const CLUB_NAME = "Клуб Хост Голос";

for (const server of mediaServers)
  describe(
    `a voice room inside the real program, on ${server.title}`,
    { skip: skipWithoutProgram || server.skip },
    () => {
      let display;
      let profile;
      let host;
      let media;
      let club;

      before(async () => {
        media = await server.start(CLUB);
        club = await startClubServer(CLUB, { clubName: CLUB_NAME, mediaUrl: `ws://${CLUB}:7880`, env: server.clubEnv });
        display = await Display.start({ tray: false });
        profile = await Profile.create();
        await profile.writeProvisioning({ serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
        host = await Host.launch(display, profile, { debugAddress: DEBUG });
      });

      after(async () => {
        await host?.stop();
        await display?.stop();
        await profile?.remove();
        await club?.stop();
        await media?.stop();
      });

      test("signs in, joins the own room and publishes the microphone", async () => {
        await host.signInToMainScreen("Хост");
        await host.evaluate(`document.querySelector(".room-connect-btn").click()`);
        await host.waitUntil(`document.querySelector(".participant-name")?.textContent === "Хост (ты)"`, {
          timeout: 30000,
        });
        // "В комнате" rather than "Микрофон выкл.": the microphone publication is there and open.
        assert.equal(await host.evaluate(`document.querySelector(".participant-status").textContent`), "В комнате");
        const mute = await host.evaluate(`document.querySelector(".voice-btn.mute").textContent`);
        assert.equal(mute, " Микрофон вкл.");
        assert.match(media.output(), server.joined);
      });

      test("voice activation switched on in the sound tab loads its gate from the program's documents", async () => {
        const lines = [];
        const main = await host.main();
        main.Runtime.consoleAPICalled(({ args }) => lines.push(args.map((a) => a.value ?? a.description).join(" ")));
        const toggle = `document.querySelector(".toggle[aria-label='Порог активации']")`;
        await host.evaluate(`document.querySelector(".header-btn[data-tooltip='Настройки']").click()`);
        await host.waitUntil(`${toggle} !== null`);
        await host.evaluate(`${toggle}.click()`);
        await host.waitUntil(`${toggle}.getAttribute("aria-checked") === "true"`);
        await host.evaluate(`document.querySelector(".modal-overlay").click()`);
        const said = () => lines.filter((line) => /Voice gate|Voice activation|sender could not|Microphone error/.test(line));
        await waitFor("the gate's line", () => said().length > 0);
        assert.equal(said().length, 1, said().join("\n"));
        assert.match(said()[0], /^\[VoiceRoom\] Voice gate loaded: .*voiceGate\.worklet-[^/]*\.js$/);
        // The player is not shown muted while the gate rests his sender.
        assert.equal(await host.evaluate(`document.querySelector(".voice-btn.mute").textContent`), " Микрофон вкл.");
      });
    },
  );
