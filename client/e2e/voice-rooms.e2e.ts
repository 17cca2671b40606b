// Two players talk through the development club and media servers on loopback: private room by code,
// audio from one page heard on the other, speaking, chat both ways, owner mute and kick, a member's room
// joined from the member list with its bans lifted when its owner leaves, and a media server that is down.
import { rmSync } from "node:fs";
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { audioPeak, speechLikeWavFile } from "./voiceServers";
import { voiceSuite } from "./voiceSuite";
import { eventually, tileNames, toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.2.10";
const NO_MEDIA = "127.0.2.20";
const STATIC = "127.0.2.200";

const speech = speechLikeWavFile();
// Registered before the suite's hooks, so it runs after the browser is closed.
afterAll(() => rmSync(speech, { force: true }));

const { signIn } = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: "Клуб Голос",
  clubsWithoutMedia: [{ address: NO_MEDIA, clubName: "Клуб Без Звука" }],
  browserArgs: [`--use-file-for-fake-audio-capture=${speech}`],
});

describe("voice rooms between two browser pages", () => {
  let anna: Page;
  let boris: Page;
  let code = "";

  test("A creates a private room and opens it; B joins by code; both see two tiles", async () => {
    [anna, boris] = await Promise.all([signIn("Аня"), signIn("Боря")]);
    await anna.locator(".room-add-btn").click();
    await anna.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
    const created = anna.locator(".room-item", { hasText: "Код:" });
    await created.waitFor();
    code = (await created.locator(".room-item-count").textContent())!.match(/Код: ([A-Z0-9]{6})/)![1];
    expect(await toasts(anna)).toContain(`Комната создана! Код: ${code}`);
    expect(await anna.locator(".room-empty-title").textContent()).toBe("Твоя голосовая комната");
    await created.click();
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    expect(await anna.locator(".room-title").textContent()).toBe(`Комната ${code}`);

    await boris.locator(".room-add-btn").click();
    await boris.getByRole("menuitem", { name: "Войти по коду" }).click();
    await boris.locator(".room-code-input").fill(code.toLowerCase());
    await boris.getByRole("button", { name: "Войти", exact: true }).click();
    await eventually(() => tileNames(boris)).toEqual(["Боря (ты)", "Аня"]);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)", "Боря"]);
    expect(await toasts(boris)).toContain(`Подключился к комнате ${code}`);
    await eventually(() => anna.locator(".room-item.active .room-item-count").textContent()).toBe(
      `2 участника • Код: ${code}`,
    );
  });

  test("B hears A, and A's tile shows that A speaks", async () => {
    // Each page attaches the other's element once his track is subscribed, which may come after the tiles.
    const elementOf = (page: Page) => page.evaluate(() => document.querySelector("audio[id^='audio-']")?.id ?? "");
    await eventually(() => elementOf(anna)).toMatch(/^audio-/);
    await eventually(() => elementOf(boris)).toMatch(/^audio-/);
    const elementId = await elementOf(boris);
    await eventually(() => audioPeak(boris, elementId, 1500)).toBeGreaterThan(10);
    await expect
      .poll(() => boris.locator(".participant.speaking .participant-name").allTextContents(), { timeout: 15000 })
      .toContain("Аня");
  });

  test("chat goes both ways", async () => {
    await anna.getByPlaceholder("Написать сообщение...").fill("привет, Боря");
    await anna.getByPlaceholder("Написать сообщение...").press("Enter");
    await eventually(() => boris.locator(".room-chat-text").allTextContents()).toEqual(["привет, Боря"]);
    await boris.getByPlaceholder("Написать сообщение...").fill("привет!");
    await boris.locator(".room-chat-input button").click();
    await eventually(() => anna.locator(".room-chat-text").allTextContents()).toEqual(["привет, Боря", "привет!"]);
    expect(await anna.locator(".room-chat-message.own .room-chat-text").allTextContents()).toEqual(["привет, Боря"]);
    expect(await boris.locator(".room-chat-message .room-chat-sender").allTextContents()).toEqual(["Аня", "Боря"]);
  });

  test("A mutes B: A is told, B gets the notice and is muted", async () => {
    const tile = anna.locator(".participant", { hasText: "Боря" });
    await tile.hover();
    await tile.locator(".participant-mute").click();
    await eventually(() => toasts(anna)).toContain("Боря заглушен");
    await eventually(() => toasts(boris)).toContain("Аня заглушил ваш микрофон");
    await eventually(() => boris.locator(".voice-btn.mute").textContent()).toBe(" Микрофон выкл.");
    await eventually(() =>
      anna.locator(".participant", { hasText: "Боря" }).locator(".participant-status").textContent(),
    ).toBe("Микрофон выкл.");
  });

  test("A kicks B: B loses the room and cannot come back by code", async () => {
    const tile = anna.locator(".participant", { hasText: "Боря" });
    await tile.hover();
    await tile.locator(".participant-kick").click();
    await eventually(() => toasts(anna)).toContain("Боря удалён из комнаты");
    await eventually(() => toasts(boris)).toContain("Вас удалили из комнаты");
    await eventually(() => boris.locator(".rooms-section .sidebar-section-title").textContent()).toBe("Комнаты (0/5)");
    expect(await boris.locator("audio").count()).toBe(0);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);

    await boris.locator(".room-add-btn").click();
    await boris.getByRole("menuitem", { name: "Войти по коду" }).click();
    await boris.locator(".room-code-input").fill(code);
    await boris.getByRole("button", { name: "Войти", exact: true }).click();
    await eventually(() => toasts(boris)).toContain("Не удалось подключиться");
    expect(await boris.locator(".rooms-section .sidebar-section-title").textContent()).toBe("Комнаты (0/5)");
  });

  test("A leaves the private room: it stays listed without a token and reconnects on a click", async () => {
    await anna.locator(".voice-btn.disconnect").click();
    await eventually(() => toasts(anna)).toContain("Отключено от комнаты. Нажмите чтобы переподключиться.");
    expect(await anna.locator(".room-empty-title").textContent()).toBe("Твоя голосовая комната");
    expect(await anna.locator("audio").count()).toBe(0);
    await anna.locator(".room-item", { hasText: "Код:" }).click();
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    expect(await anna.locator(".room-chat-text").allTextContents()).toEqual(["привет, Боря", "привет!"]);
    await anna.context().close();
    await boris.context().close();
  });
});

describe("a member's own room, joined from the member list", () => {
  const member = (page: Page, nickname: string) => page.locator(".member-item", { hasText: nickname });
  const joinFromList = async (page: Page, nickname: string) => {
    await member(page, nickname).hover();
    await member(page, nickname).locator(".member-join-btn").click();
  };

  test("B joins A's room from the list; A kicks B, who is refused until A leaves the room", async () => {
    const [gena, dina] = await Promise.all([signIn("Гена"), signIn("Дина")]);
    await gena.locator(".room-connect-btn").click();
    await eventually(() => tileNames(gena)).toEqual(["Гена (ты)"]);

    await eventually(() => member(dina, "Гена").count()).toBe(1);
    await joinFromList(dina, "Гена");
    await eventually(() => tileNames(dina)).toEqual(["Дина (ты)", "Гена"]);
    await eventually(() => tileNames(gena)).toEqual(["Гена (ты)", "Дина"]);
    expect(await toasts(dina)).toContain("Подключился к комнате Гена");
    expect(await dina.locator(".room-title").textContent()).toBe("Гена");

    const tile = gena.locator(".participant", { hasText: "Дина" });
    await tile.hover();
    await tile.locator(".participant-kick").click();
    await eventually(() => toasts(dina)).toContain("Вас удалили из комнаты");
    await eventually(() => tileNames(gena)).toEqual(["Гена (ты)"]);

    // The second way in: the member's context menu.
    await member(dina, "Гена").click({ button: "right" });
    await dina.getByRole("menuitem", { name: "Присоединиться" }).click();
    await eventually(() => toasts(dina)).toContain("Вход в эту комнату запрещён владельцем");
    expect(await dina.locator(".rooms-section .sidebar-section-title").textContent()).toBe("Комнаты (0/5)");

    await gena.locator(".voice-btn.disconnect").click();
    await eventually(() => toasts(gena)).toContain("Вы вышли из комнаты");
    await gena.locator(".room-connect-btn").click();
    await eventually(() => tileNames(gena)).toEqual(["Гена (ты)"]);
    await joinFromList(dina, "Гена");
    await eventually(() => tileNames(gena)).toEqual(["Гена (ты)", "Дина"]);
    await gena.context().close();
    await dina.context().close();
  });
});

describe("a media server that is down", () => {
  test("two retry texts, then the failure text with Назад, which leaves the room", async () => {
    const page = await signIn("Вика", { address: NO_MEDIA });
    await page.locator(".room-connect-btn").click();
    const status = page.locator(".empty-room");
    await eventually(() => status.textContent()).toBe("Попытка 1/3...");
    await eventually(() => status.textContent()).toBe("Попытка 2/3...");
    await expect
      .poll(() => status.textContent(), { timeout: 15000 })
      .toMatch(/^Не удалось подключиться: .+\. Проверьте интернет-соединение\.$/);
    expect(await page.locator(".voice-controls button").allTextContents()).toEqual(["Назад"]);
    await page.getByRole("button", { name: "Назад" }).click();
    await eventually(() => page.locator(".room-empty-title").textContent()).toBe("Твоя голосовая комната");
    expect(await toasts(page)).toContain("Вы вышли из комнаты");
    await page.context().close();
  });
});
