import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { hostname } from "node:os";
import {
  closeWindow,
  enableCloseToTray,
  hostAvailable,
  startHost,
  startTrayer,
  startXvfb,
  windowTitles,
  writeProvisioning,
  type HostRun,
} from "./host";
import { startClubServer, type ClubServer } from "./servers";

const CLUB = "127.0.1.110";
const DEBUG = "127.0.1.111:9333";
const CLUB_NAME = "Клуб Хост";

// Needs the built program (build/velmora-vede-veriv); without it this suite says so and is skipped.
describe.skipIf(!hostAvailable())("the client inside the real host (Xvfb)", () => {
  let xvfb: { display: string; stop(): Promise<void> };
  let server: ClubServer;
  let tray: { stop(): Promise<void> };
  let host: HostRun;

  beforeAll(async () => {
    [xvfb, server] = await Promise.all([startXvfb(), startClubServer(CLUB, 3003, CLUB_NAME)]);
    tray = await startTrayer(xvfb.display);
    host = await startHost({
      display: xvfb.display,
      debugAddress: DEBUG,
      prepare: (dirs) => {
        writeProvisioning(dirs.data, { serverUrl: `http://${CLUB}:3003`, vedeName: CLUB_NAME });
        enableCloseToTray(dirs.config);
      },
    });
  });

  afterAll(async () => {
    await host?.stop();
    await tray?.stop();
    await Promise.all([server?.stop(), xvfb?.stop()]);
  });

  test("the provisioning file, the host name and the window title come through the bridge", async () => {
    const page = host.page;
    await page.waitFor(`document.querySelector(".vede-pc")?.textContent`);
    expect(await page.evaluate(`document.querySelector(".vede-name").textContent`)).toBe(CLUB_NAME);
    expect(await page.evaluate(`document.querySelector(".vede-pc").textContent`)).toBe(hostname());
    expect(await page.evaluate(`window.__VERIV__.invoke("get_hardware_id")`)).toMatch(/^[0-9a-f]{16}$/);
    await expect.poll(() => windowTitles(xvfb.display, "^Velmora \\| ")).toEqual(["Velmora | " + CLUB_NAME]);
  });

  test("nickname sign-in from the app scheme, then machine sign-in by the host's identifier", async () => {
    const page = host.page;
    await page.evaluate(`(() => {
      const field = document.querySelector("input[placeholder='Никнейм']");
      field.value = "Хост";
      field.dispatchEvent(new Event("input", { bubbles: true }));
      document.querySelector(".auth-form").requestSubmit();
    })()`);
    await page.waitFor(`document.querySelector(".header-username")?.textContent === "Хост"`);
    await page.waitFor(`/^[1-9]/.test(document.querySelector(".online-count")?.textContent ?? "")`);

    // Without the stored token the start sequence signs in by the machine identifier alone.
    await page.evaluate(`localStorage.removeItem("vede_token")`);
    await page.reload();
    await page.waitFor(`document.querySelector(".toast")?.textContent === "Добро пожаловать, Хост"`);
    expect(await page.evaluate(`document.querySelector(".header-username")?.textContent`)).toBe("Хост");
  });

  test("hidden in the tray, the client's timers keep their full cadence", async () => {
    const page = host.page;
    closeWindow(xvfb.display, "^Velmora \\| ");
    await page.waitFor(`document.visibilityState === "hidden"`);
    // A hidden page is throttled to one timer run per second unless the host turns that off.
    const ticks = await page.evaluate<number>(`new Promise((done) => {
      let ticks = 0;
      const timer = setInterval(() => ticks++, 100);
      setTimeout(() => { clearInterval(timer); done(ticks); }, 5000);
    })`);
    expect(await page.evaluate(`document.visibilityState`)).toBe("hidden");
    expect(ticks).toBeGreaterThanOrEqual(40);
  });
});
