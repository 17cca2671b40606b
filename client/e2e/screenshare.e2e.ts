// Screen sharing between browser pages through the development club server on loopback: a share seen
// as a playing picture, a second sharer refused, the stop, a late-comer and a sharer who closes the page.
// Chromium's fake capture device stands in for the screen; ICE has no STUN server, host candidates only.
import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { picture } from "./screenSharePicture";
import { voiceSuite } from "./voiceSuite";
import type { TestWindow } from "./testWindow";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.2.60";
const STATIC = "127.0.2.160";

const suite = voiceSuite({ club: CLUB, static: STATIC, clubName: "Клуб Экран" });

/** A signed-in page whose peer connections use no ICE server. */
const signIn = (nickname: string) =>
  suite.signIn(nickname, {
    initScript: () => {
      (window as unknown as TestWindow).__VELMORA_SCREEN_SHARE__ = { iceServers: [] };
    },
  });

async function joinByCode(page: Page, code: string) {
  await page.locator(".room-add-btn").click();
  await page.getByRole("menuitem", { name: "Войти по коду" }).click();
  await page.locator(".room-code-input").fill(code);
  await page.getByRole("button", { name: "Войти", exact: true }).click();
}

const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15000 });
const toasts = (page: Page) => page.evaluate(() => (window as unknown as TestWindow).__toasts as string[]);
const tileNames = (page: Page) => page.locator(".participant-name").allTextContents();
const shareButton = (page: Page) => page.locator(".voice-btn.screen");
const viewerTitle = (page: Page) => page.locator(".screen-share-viewer .screen-share-title").allTextContents();

describe("sharing a screen in a private room", () => {
  let anna: Page;
  let boris: Page;
  /** Signed in from the start, joins the room only once a share runs. */
  let vika: Page;
  let code = "";

  test("A shares; B sees the picture playing above the voice room", async () => {
    [anna, boris, vika] = await Promise.all([signIn("Аня"), signIn("Боря"), signIn("Вика")]);
    await anna.locator(".room-add-btn").click();
    await anna.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
    const created = anna.locator(".room-item", { hasText: "Код:" });
    await created.waitFor();
    code = (await created.locator(".room-item-count").textContent())!.match(/Код: ([A-Z0-9]{6})/)![1];
    await created.click();
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    await joinByCode(boris, code);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)", "Боря"]);
    expect(await shareButton(anna).textContent()).toBe(" Показать экран");

    await shareButton(anna).click();
    await eventually(() => shareButton(anna).textContent()).toBe(" Остановить");
    expect(await shareButton(anna).getAttribute("class")).toBe("voice-btn screen active");
    await eventually(() => viewerTitle(boris)).toEqual(["Аня транслирует экран"]);
    await eventually(async () => {
      const { width, newFrames } = await picture(boris);
      return width > 0 && newFrames > 0;
    }).toBe(true);
    expect(await anna.locator(".screen-share-viewer").count()).toBe(0);
  });

  test("B is refused as a second sharer: a hint, then a warning for 5 s, no capture", async () => {
    expect(await shareButton(boris).getAttribute("class")).toBe("voice-btn screen disabled-hint");
    expect(await shareButton(boris).getAttribute("title")).toBe("Аня уже транслирует");
    await shareButton(boris).click();
    await eventually(() => boris.locator(".screen-share-warning").textContent()).toBe("Аня уже транслирует экран");
    expect(await toasts(boris)).toContain("Аня уже транслирует экран");
    expect(await shareButton(boris).textContent()).toBe(" Показать экран");
    await boris.locator(".screen-share-warning").waitFor({ state: "detached", timeout: 8000 });
  });

  test("A stops: B's viewer goes away", async () => {
    await shareButton(anna).click();
    await eventually(() => boris.locator(".screen-share-viewer").count()).toBe(0);
    expect(await shareButton(anna).textContent()).toBe(" Показать экран");
    expect(await shareButton(boris).getAttribute("class")).toBe("voice-btn screen");
  });

  test("a late-comer sees a running share; closing the sharer's page ends it for everyone", async () => {
    await shareButton(anna).click();
    await eventually(() => viewerTitle(boris)).toEqual(["Аня транслирует экран"]);
    await joinByCode(vika, code);
    await eventually(() => viewerTitle(vika)).toEqual(["Аня транслирует экран"]);
    await eventually(async () => (await picture(vika)).width > 0).toBe(true);

    await anna.close({ runBeforeUnload: true });
    await eventually(() => vika.locator(".screen-share-viewer").count()).toBe(0);
    await eventually(() => boris.locator(".screen-share-viewer").count()).toBe(0);
    await Promise.all([anna.context().close(), boris.context().close(), vika.context().close()]);
  });
});
