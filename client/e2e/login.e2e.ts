import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, newContext, type PageSetup } from "./browser";
import { createRelay, startClubServer, startStaticServer, type ClubServer } from "./servers";
import type { TestWindow } from "./testWindow";
import { toasts } from "./pageReads";

// Own loopback addresses, so parallel suites elsewhere do not collide.
const ALPHA = "127.0.1.100";
const BETA = "127.0.1.101";
const GAMMA = "127.0.1.102";
const GAMMA_RELAY = "127.0.1.103";
const SCAN_LOW = "127.0.1.7";
const SCAN_HIGH = "127.0.1.30";
const NOBODY = "127.0.1.254";
const STATIC = "127.0.1.200";

let browser: Browser;
let site: { url: string; stop(): Promise<void> };
const servers: ClubServer[] = [];
const relay = createRelay(GAMMA_RELAY, 3003, { host: GAMMA, port: 3003 });

beforeAll(async () => {
  site = await startStaticServer(STATIC);
  servers.push(
    ...(await Promise.all([
      startClubServer(ALPHA, 3003, "Клуб Альфа"),
      startClubServer(BETA, 3003, "Клуб Бета"),
      startClubServer(GAMMA, 3003, "Клуб Гамма"),
    ])),
  );
  await relay.up();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await relay.down();
  await Promise.all(servers.map((server) => server.stop()));
  await site?.stop();
});

async function open(setup: PageSetup): Promise<Page> {
  const context = await newContext(browser, setup);
  const page = await context.newPage();
  await page.goto(site.url);
  return page;
}

const storedToken = (page: Page) => page.evaluate(() => localStorage.getItem("vede_token"));

async function searchFromSetupPanel(page: Page) {
  await expect.poll(() => page.locator(".auth-setup-subtitle").textContent()).toBe("Подключитесь к серверу клуба");
  await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).click();
}

async function signIn(page: Page, nickname: string) {
  await page.getByPlaceholder("Никнейм").fill(nickname);
  await page.getByRole("button", { name: "Войти" }).click();
  await page.locator(".header-username", { hasText: nickname }).waitFor();
}

async function changeServer(page: Page, address: string) {
  await page.keyboard.press("Control+Shift+K");
  await page.locator(".modal", { hasText: "Настройка сервера" }).waitFor();
  await page.locator(".modal input").fill(address);
  await page.locator(".modal").getByRole("button", { name: "Подключиться" }).click();
  await page.locator(".modal").waitFor({ state: "detached" });
}

describe("sign-in in a browser against the development club server", () => {
  let page: Page;

  test("first start: setup panel, search finds the local server, nickname sign-in, main layout with live counts", async () => {
    page = await open({ discovery: { localAddress: ALPHA, prefixes: [] } });
    expect(await page.getByRole("button", { name: "Отмена" }).count()).toBe(0);
    await searchFromSetupPanel(page);
    await expect.poll(() => page.locator(".vede-name").textContent()).toBe("Клуб Альфа");
    expect(await page.locator(".vede-pc").textContent()).toBe("PC-1");
    await signIn(page, "Игрок1");
    await expect.poll(() => page.locator(".logo").textContent()).toBe("Velmora | Клуб Альфа");
    await expect
      .poll(() => page.locator(".online-count").textContent())
      .toMatch(/^[1-9]\d* онлайн \| [1-9]\d* в клубе$/);
    expect(await toasts(page)).toEqual(["Добро пожаловать, Игрок1"]);
  });

  test("a start after the page died signs in from the stored token without a toast", async () => {
    // A document that unloads signs out; one that dies (a crash, the PC switched off) leaves the token.
    const context = page.context();
    const session = await context.newCDPSession(page);
    const crashed = page.waitForEvent("crash");
    // The command never answers: its page is gone.
    void session.send("Page.crash").catch(() => undefined);
    await crashed;
    page = await context.newPage();
    await page.goto(site.url);
    await page.locator(".header-username", { hasText: "Игрок1" }).waitFor();
    await page.waitForTimeout(1000);
    expect(await toasts(page)).toEqual([]);
  });

  test("sign-out returns to the login form", async () => {
    await page.locator(".header-btn.logout").click();
    await page.getByPlaceholder("Никнейм").waitFor();
    expect(await toasts(page)).toEqual(["Вы вышли"]);
    expect(await storedToken(page)).toBeNull();
    await page.context().close();
  });

  test("machine sign-in after a server change; the window title follows the club", async () => {
    page = await open({ discovery: { localAddress: BETA, prefixes: [] }, hardwareId: "a1b2c3d4e5f60718" });
    await searchFromSetupPanel(page);
    await expect.poll(() => page.locator(".vede-pc").textContent()).toBe("club-pc-07");
    await signIn(page, "Игрок2");
    await page.locator(".header-btn.logout").click();
    await page.getByPlaceholder("Никнейм").waitFor();

    await changeServer(page, ALPHA);
    await expect.poll(() => page.locator(".vede-name").textContent()).toBe("Клуб Альфа");
    await page.waitForTimeout(500);
    expect(await page.locator(".header-username").count()).toBe(0);

    await changeServer(page, BETA);
    await page.locator(".header-username", { hasText: "Игрок2" }).waitFor();
    expect((await toasts(page)).slice(-1)[0]).toBe("Добро пожаловать, Игрок2");
    expect(await page.evaluate(() => (window as unknown as TestWindow).__titles)).toEqual([
      "Velmora | Клуб Бета",
      "Velmora | Клуб Альфа",
      "Velmora | Клуб Бета",
    ]);
    await page.context().close();
  });

  test("the server going away and coming back: loss toast, then the restored toast", async () => {
    page = await open({ discovery: { localAddress: GAMMA_RELAY, prefixes: [] } });
    await searchFromSetupPanel(page);
    await signIn(page, "Игрок3");
    await expect.poll(() => page.locator(".online-count").textContent()).not.toMatch(/^0 онлайн/);
    await relay.down();
    await expect.poll(() => toasts(page), { timeout: 10000 }).toContain("Потеря связи с сервером");
    await relay.up();
    await expect.poll(() => toasts(page), { timeout: 15000 }).toContain("Связь с сервером восстановлена");
    const list = await toasts(page);
    expect(list.indexOf("Потеря связи с сервером")).toBeLessThan(list.indexOf("Связь с сервером восстановлена"));
  });

  test("a stopped server: the stored token is discarded and the login form shows within about 10 s", async () => {
    await relay.down();
    const started = Date.now();
    await page.reload();
    await page.getByPlaceholder("Никнейм").waitFor({ timeout: 12000 });
    expect(Date.now() - started).toBeLessThan(12000);
    expect(await storedToken(page)).toBeNull();
    expect(await page.locator(".vede-name").textContent()).toBe("Клуб Гамма");
    await relay.up();
    await page.context().close();
  });

  test("a scan over a prefix with two servers finds the lower host", async () => {
    const scanned = await Promise.all([
      startClubServer(SCAN_HIGH, 3003, "Клуб Тридцать"),
      startClubServer(SCAN_LOW, 3003, "Клуб Семь"),
    ]);
    servers.push(...scanned);
    page = await open({ discovery: { localAddress: NOBODY, prefixes: ["127.0.1"] } });
    await searchFromSetupPanel(page);
    await expect.poll(() => page.locator(".vede-name").textContent(), { timeout: 15000 }).toBe("Клуб Семь");
    expect(await page.evaluate(() => localStorage.getItem("serverUrl"))).toBe(`http://${SCAN_LOW}:3003`);
    await page.context().close();
  });
});
