// The client without a mouse, on the development club and media servers: sign in, join the own room,
// the settings dialog and sign out with Tab, Enter and Escape alone, every stop showing its focus;
// then the menus (status, "+", the room's and a member's context menu from the Menu key and Shift+F10)
// and a dialog's focus trap, Escape and focus return. Toasts are read from their live region.
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { newContext } from "./browser";
import { signInBot, type Bot } from "./clubBots";
import { voiceSuite } from "./voiceSuite";
import { eventually } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.3.20";
const STATIC = "127.0.3.210";

const suite = voiceSuite({ club: CLUB, static: STATIC, clubName: "Клуб Клавиатура" });

interface Focused {
  /** The name as far as the test needs it: aria-label, else the hover hint, the text, the placeholder. */
  name: string;
  role: string;
  /** Inside the open dialog, if one is open. */
  inDialog: boolean;
  /** A ring of at least 2 px on the element or the box around it. */
  ringShown: boolean;
}

const focused = (page: Page): Promise<Focused> =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLElement;
    const ring = (node: Element | null) => {
      if (!node) return false;
      const style = getComputedStyle(node);
      return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
    };
    return {
      name:
        element.getAttribute("aria-label") ??
        element.getAttribute("title") ??
        (element.textContent?.trim() || element.getAttribute("placeholder") || ""),
      role: element.getAttribute("role") ?? element.tagName.toLowerCase(),
      inDialog: element.closest("[role=dialog]") !== null,
      ringShown: ring(element) || ring(element.parentElement),
    };
  });

/** Presses Tab (or Shift+Tab) until the focus is on `name`; every stop on the way must show its focus. */
async function tabTo(page: Page, name: string, key: "Tab" | "Shift+Tab" = "Tab") {
  const stops: string[] = [];
  for (let step = 0; step < 40; step += 1) {
    await page.keyboard.press(key);
    const now = await focused(page);
    stops.push(now.name);
    expect(now.ringShown, `focus ring on "${now.name}"`).toBe(true);
    if (now.name === name) return;
  }
  throw new Error(`"${name}" was not reached by ${key}; stops: ${stops.join(" | ")}`);
}

/** The focus reaches what is expected once the page has drawn what the last key changed. */
const focusIs = (page: Page, expected: Partial<Focused>) =>
  expect.poll(() => focused(page), { timeout: 3000 }).toMatchObject(expected);

const dialogTitle = (page: Page) =>
  page.evaluate(() => {
    const dialog = document.querySelector("[role=dialog][aria-modal=true]");
    return dialog ? (document.getElementById(dialog.getAttribute("aria-labelledby") ?? "")?.textContent ?? "") : null;
  });
const liveToasts = (page: Page) => page.locator("[role=status][aria-live=polite] .toast").allTextContents();

async function signInByKeyboard(page: Page, nickname: string) {
  await eventually(() => focused(page).then((now) => now.name)).toBe("Никнейм");
  await page.keyboard.type(nickname);
  await page.keyboard.press("Enter");
  await page.locator(".header-username", { hasText: nickname }).waitFor();
}

describe("the client from the keyboard alone", () => {
  let page: Page;
  let bot: Bot | undefined;
  afterAll(() => bot?.close());

  test("sign in, join the own room, open the settings and sign out: Tab, Enter and Escape only", async () => {
    page = await (await newContext(suite.browser(), { discovery: { localAddress: CLUB, prefixes: [] } })).newPage();
    await page.goto(suite.siteUrl());
    await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).waitFor();
    await tabTo(page, "🔍 Найти сервер автоматически");
    await page.keyboard.press("Enter");
    await signInByKeyboard(page, "Клава");
    await eventually(() => liveToasts(page)).toContain("Добро пожаловать, Клава");

    // The status menu: Enter opens it on the current status, the arrows move, Escape closes it.
    await tabTo(page, "Изменить статус");
    await page.keyboard.press("Enter");
    await focusIs(page, { name: "В сети", role: "menuitemradio" });
    await page.keyboard.press("ArrowDown");
    await focusIs(page, { name: "Отошел" });
    await page.keyboard.press("Escape");
    expect(await page.locator(".status-dropdown-menu").count()).toBe(0);
    await focusIs(page, { name: "Изменить статус" });

    await tabTo(page, "Моя комната (подключиться)", "Shift+Tab");
    await page.keyboard.press("Enter");
    await eventually(() => page.locator(".participant-name").allTextContents()).toEqual(["Клава (ты)"]);
    expect(await page.locator(".room-item.own-room.active").count()).toBe(1);

    // The settings dialog keeps the focus inside until Escape, then gives it back to the gear.
    await tabTo(page, "Настройки");
    await page.keyboard.press("Enter");
    expect(await dialogTitle(page)).toBe("Настройки");
    await focusIs(page, { name: "Звук", inDialog: true });
    const seen = new Set<string>();
    for (let step = 0; step < 25; step += 1) {
      await page.keyboard.press("Tab");
      const now = await focused(page);
      expect(now.inDialog, `Tab ${step + 1} stays in the dialog (on "${now.name}")`).toBe(true);
      seen.add(now.name);
    }
    expect(seen).toContain("Закрыть");
    expect(seen).toContain("Звук");
    await page.keyboard.press("Escape");
    expect(await dialogTitle(page)).toBeNull();
    await focusIs(page, { name: "Настройки" });

    await tabTo(page, "Выйти");
    await page.keyboard.press("Enter");
    await page.getByPlaceholder("Никнейм").waitFor();
    expect(await page.locator(".participant").count()).toBe(0);
  });

  test("the room and member context menus open from the Menu key and Shift+F10 and close on Escape", async () => {
    bot = await signInBot(`http://${CLUB}:3003`, "Бот-сосед");
    await bot.goOnline();
    // Another nickname: the first stays taken for a while after its sign-out.
    await signInByKeyboard(page, "Клава-2");

    await tabTo(page, "Создать приватную комнату");
    await page.keyboard.press("Enter");
    await focusIs(page, { name: "Создать приватную комнату", role: "menuitem" });
    await page.keyboard.press("Enter");
    await focusIs(page, { name: "Создать приватную комнату", role: "button" });
    const created = page.locator(".room-item", { hasText: "Код:" });
    await created.waitFor();
    const roomName = (await created.locator(".room-item-name").textContent())!;

    await tabTo(page, roomName);
    await page.keyboard.press("Shift+F10");
    await focusIs(page, { name: "Закрыть комнату", role: "menuitem" });
    await page.keyboard.press("Escape");
    expect(await page.locator(".context-menu").count()).toBe(0);
    await focusIs(page, { name: roomName });
    await page.keyboard.press("ContextMenu");
    await focusIs(page, { name: "Закрыть комнату" });
    await page.keyboard.press("Enter");
    await eventually(() => liveToasts(page)).toContain("Комната закрыта");
    expect(await created.count()).toBe(0);

    // A member is a button that opens the member's menu, by Enter as by the Menu key.
    await page.locator(".member-main", { hasText: "Бот-сосед" }).waitFor();
    await tabTo(page, "Бот-сосед");
    await page.keyboard.press("ContextMenu");
    await focusIs(page, { name: "Присоединиться", role: "menuitem" });
    await page.keyboard.press("Escape");
    await focusIs(page, { name: "Бот-сосед", role: "button" });
    await page.keyboard.press("Enter");
    await focusIs(page, { name: "Присоединиться" });
    await page.keyboard.press("Enter");
    await eventually(() => liveToasts(page)).toContain("Подключился к комнате Бот-сосед");
  });

  test("a dialog opened from a menu traps the focus, closes on Escape and gives the focus back", async () => {
    await tabTo(page, "Создать приватную комнату", "Shift+Tab");
    await page.keyboard.press("Enter");
    await page.keyboard.press("End");
    await focusIs(page, { name: "Войти по коду" });
    await page.keyboard.press("Enter");
    expect(await dialogTitle(page)).toBe("Войти в комнату по коду");
    await focusIs(page, { name: "abc123", inDialog: true });
    // "Войти" waits for six characters: the stops are the field and "Отмена", round and round.
    await page.keyboard.press("Shift+Tab");
    await focusIs(page, { name: "Отмена" });
    await page.keyboard.press("Tab");
    await focusIs(page, { name: "abc123" });
    await page.keyboard.type("abc12");
    await page.keyboard.press("Escape");
    expect(await dialogTitle(page)).toBeNull();
    await focusIs(page, { name: "Создать приватную комнату", role: "button" });
    await page.context().close();
  });
});
