// Presence between two players on the development club server: each lists the other, not himself; the
// header counts both; a status change reaches the other's member dot; "Невидимка" takes a player off the
// other's list and the counts, and back; signing out takes him off for good.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser";
import { startClubServer, startStaticServer, type ClubServer } from "./servers";
import { signedIn } from "./voiceServers";
import { toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.4.10";
const STATIC = "127.0.4.200";

let browser: Browser;
let site: { url: string; stop(): Promise<void> };
let club: ClubServer;

beforeAll(async () => {
  [site, club] = await Promise.all([startStaticServer(STATIC), startClubServer(CLUB, 3003, "Клуб Присутствие")]);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await club?.stop();
  await site?.stop();
});

/** Polls for up to 10 s: the other page hears of a change over the realtime channel. */
const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 10000 });
const memberNames = (page: Page) => page.locator(".member-name").allTextContents();
const memberTitle = (page: Page) => page.locator(".members-section .sidebar-section-title").textContent();
const counts = (page: Page) => page.locator(".online-count").textContent();
const dotOf = (page: Page, nickname: string) =>
  page
    .locator(".member-item", { hasText: nickname })
    .locator(".member-status-dot")
    .evaluate((dot) => (dot as HTMLElement).style.background);

async function chooseStatus(page: Page, label: string) {
  await page.locator(".status-dropdown-trigger").click();
  await page.locator(".status-dropdown-item", { hasText: label }).click();
}

describe("presence between two players", () => {
  let anna: Page;
  let boris: Page;

  test("each lists the other and not himself; the header counts both", async () => {
    anna = await signedIn(browser, site.url, CLUB, "Аня");
    boris = await signedIn(browser, site.url, CLUB, "Боря");
    await eventually(() => memberNames(anna)).toEqual(["Боря"]);
    await eventually(() => memberNames(boris)).toEqual(["Аня"]);
    expect(await memberTitle(anna)).toBe("Участники клуба (1)");
    await eventually(() => counts(anna)).toBe("2 онлайн | 2 в клубе");
    await eventually(() => counts(boris)).toBe("2 онлайн | 2 в клубе");
    expect(await anna.locator(".header-avatar").textContent()).toBe("А");
    expect(await dotOf(boris, "Аня")).toBe("var(--green)");
  });

  test("a status change shows at once and reaches the other player's member dot", async () => {
    await chooseStatus(anna, "Не беспокоить");
    await eventually(() => toasts(anna)).toContain("Статус изменен");
    expect(
      await anna
        .locator(".status-dropdown-trigger .status-dot")
        .evaluate((dot) => (dot as HTMLElement).style.background),
    ).toBe("var(--red)");
    await eventually(() => dotOf(boris, "Аня")).toBe("var(--red)");
    await chooseStatus(anna, "Отошел");
    await eventually(() => dotOf(boris, "Аня")).toBe("var(--yellow)");
  });

  test("an invisible player leaves the other's list and the counts, and comes back", async () => {
    await chooseStatus(anna, "Невидимка");
    await eventually(() => memberNames(boris)).toEqual([]);
    expect(await boris.locator(".member-empty").textContent()).toBe("Нет других участников онлайн");
    await eventually(() => counts(boris)).toBe("1 онлайн | 1 в клубе");
    expect(await memberNames(anna)).toEqual(["Боря"]);
    await chooseStatus(anna, "В сети");
    await eventually(() => memberNames(boris)).toEqual(["Аня"]);
    await eventually(() => counts(boris)).toBe("2 онлайн | 2 в клубе");
    expect(await dotOf(boris, "Аня")).toBe("var(--green)");
  });

  test("signing out takes the player off the other's list and the counts", async () => {
    await anna.locator(".header-btn.logout").click();
    await anna.getByPlaceholder("Никнейм").waitFor();
    await eventually(() => memberNames(boris)).toEqual([]);
    await eventually(() => counts(boris)).toBe("1 онлайн | 1 в клубе");
    expect(await memberTitle(boris)).toBe("Участники клуба (0)");
  });
});
