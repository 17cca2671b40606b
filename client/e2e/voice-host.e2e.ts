// The real host's web view (Qt WebEngine) joins a room on the development media server and publishes its
// microphone (Chromium's fake capture device stands in for a sound card under Xvfb).
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { hostAvailable, startHost, startXvfb, writeProvisioning, type HostRun } from "./host";
import { startMediaServer, startVoiceClubServer, type ToolServer } from "./voiceServers";

const CLUB = "127.0.2.30";
const DEBUG = "127.0.2.31:9334";
const CLUB_NAME = "Клуб Хост Голос";

describe.skipIf(!hostAvailable())("a voice room inside the real host (Xvfb)", () => {
  let xvfb: { display: string; stop(): Promise<void> };
  const servers: ToolServer[] = [];
  let host: HostRun;
  const flags = process.env.QTWEBENGINE_CHROMIUM_FLAGS;

  beforeAll(async () => {
    xvfb = await startXvfb();
    servers.push(await startMediaServer(CLUB), await startVoiceClubServer(CLUB, CLUB_NAME));
    // The web view reads its Chromium flags from the environment the host inherits.
    process.env.QTWEBENGINE_CHROMIUM_FLAGS = [
      "--use-fake-device-for-media-stream",
      "--allow-loopback-in-peer-connection",
      "--disable-features=WebRtcHideLocalIpsWithMdns",
    ].join(" ");
    host = await startHost({
      display: xvfb.display,
      debugAddress: DEBUG,
      prepare: (dirs) => writeProvisioning(dirs.data, { serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME }),
    });
  });

  afterAll(async () => {
    if (flags === undefined) delete process.env.QTWEBENGINE_CHROMIUM_FLAGS;
    else process.env.QTWEBENGINE_CHROMIUM_FLAGS = flags;
    await host?.stop();
    await Promise.all(servers.map((server) => server.stop()));
    await xvfb?.stop();
  });

  test("signs in, joins the own room and publishes the microphone", async () => {
    const page = host.page;
    await page.waitFor(`document.querySelector("input[placeholder='Никнейм']")`);
    await page.evaluate(`(() => {
      const field = document.querySelector("input[placeholder='Никнейм']");
      field.value = "Хост";
      field.dispatchEvent(new Event("input", { bubbles: true }));
      document.querySelector(".auth-form").requestSubmit();
    })()`);
    await page.waitFor(`document.querySelector(".room-connect-btn") && !document.querySelector(".room-connect-btn").disabled`);
    await page.evaluate(`document.querySelector(".room-connect-btn").click()`);
    await page.waitFor(`document.querySelector(".participant-name")?.textContent === "Хост (ты)"`, 30000);
    // "В комнате" rather than "Микрофон выкл.": the microphone publication is there and open.
    expect(await page.evaluate(`document.querySelector(".participant-status").textContent`)).toBe("В комнате");
    expect(await page.evaluate(`document.querySelector(".voice-btn.mute").textContent`)).toBe(" Микрофон вкл.");
    expect(servers[0].output()).toMatch(/joined/);
  });
});
