// The looking-for-group board between two players on the development club and media servers: a password
// post and its game room, joining it with a wrong and then the right password, closing the post, and a
// lone author's game room closing for inactivity (short server countdown).
import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { voiceSuite } from "./voiceSuite";
import { eventually, tileNames, toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.2.40";
const STATIC = "127.0.2.240";
/** Long enough for the second player to arrive, short enough for the suite. */
const COUNTDOWN_MS = 15000;

const { signIn } = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: "Клуб Доска",
  clubArgs: ["--game-room-countdown-ms", String(COUNTDOWN_MS)],
});

const cardGames = (page: Page) => page.locator(".lfg-card-game").allTextContents();
const activeRoomName = (page: Page) => page.locator(".room-item.active .room-item-name").textContent();

describe("looking-for-group board between two players", () => {
  let anna: Page;
  let boris: Page;

  test("A posts with a password and sits in its game room; B sees it, is refused a wrong password, joins with the right one", async () => {
    [anna, boris] = await Promise.all([signIn("Аня"), signIn("Боря")]);
    expect(await boris.locator(".lfg-empty-title").textContent()).toBe("Здесь появляются игроки в поиске команды");

    await anna.getByRole("button", { name: "Создать пост" }).click();
    const dialog = anna.locator(".lfg-create-modal");
    await dialog.locator("#lfg-game").selectOption("CS2");
    await dialog.locator("#lfg-map").fill("Mirage");
    await dialog.locator("#lfg-team-size").selectOption("4");
    await dialog.locator("#lfg-password").fill("ключ42");
    await dialog.getByRole("button", { name: "Создать" }).click();
    await eventually(() => toasts(anna)).toContain("Пост создан! Ты в игровой комнате — жди тиммейтов.");
    await eventually(() => activeRoomName(anna)).toBe("CS2 • ПК");
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    expect(await anna.locator(".lfg-card .lfg-close-btn").textContent()).toBe("Закрыть поиск");

    // B's board was loaded before the post existed: it arrives over the realtime channel.
    const card = boris.locator(".lfg-card", { hasText: "CS2" });
    await card.waitFor();
    expect(await card.locator(".lfg-card-author").textContent()).toBe("Аня");
    expect(await card.locator(".lfg-card-map").textContent()).toBe("Mirage");
    expect(await card.locator(".lfg-card-lock").getAttribute("data-tooltip")).toBe("Требуется пароль");
    expect(await card.locator(".lfg-visibility").textContent()).toBe("Мой клуб");

    await card.getByRole("button", { name: "Присоединиться" }).click();
    await card.locator(".lfg-password-input").fill("не тот");
    await card.locator(".lfg-password-input").press("Enter");
    await eventually(() => toasts(boris)).toContain("Неверный пароль");
    expect(await boris.locator(".room-item").count()).toBe(1);

    await card.getByRole("button", { name: "Присоединиться" }).click();
    await card.locator(".lfg-password-input").fill("ключ42");
    await card.getByRole("button", { name: "Войти" }).click();
    await eventually(() => tileNames(boris)).toEqual(["Боря (ты)", "Аня"]);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)", "Боря"]);
    expect(await toasts(boris)).toContain("Подключился к CS2");
    expect(await activeRoomName(boris)).toBe("CS2 • ПК");
    expect(await card.locator(".lfg-join-btn.joined").textContent()).toBe("В комнате");
    await eventually(() => card.locator(".lfg-card-players").textContent()).toBe("2/4");
  });

  test("A closes the post: it leaves both boards, the game room stays", async () => {
    await anna.getByRole("button", { name: "Закрыть поиск" }).click();
    await eventually(() => toasts(anna)).toContain("Поиск закрыт");
    expect(await cardGames(anna)).toEqual([]);
    await eventually(() => cardGames(boris)).toEqual([]);
    expect(await tileNames(anna)).toEqual(["Аня (ты)", "Боря"]);
  });

  test("a new post asks before A leaves B; alone in the new room, A sees the countdown, the warning and one closing", async () => {
    await anna.getByRole("button", { name: "Создать пост" }).click();
    const dialog = anna.locator(".lfg-create-modal");
    expect(await dialog.locator("#lfg-game").inputValue()).toBe("CS2");
    expect(await dialog.locator("#lfg-password").inputValue()).toBe("");
    await dialog.locator("#lfg-game").selectOption("other");
    await dialog.locator("#lfg-custom-game").fill("  Deep Rock Galactic ");
    await dialog.getByRole("button", { name: "Создать" }).click();

    const confirmation = anna.locator(".modal", { hasText: "Создать новый пост?" });
    expect(await confirmation.locator(".modal-message").textContent()).toBe(
      "Ты в комнате с игроками. Создать новый пост? Ты выйдешь, но они смогут продолжить.",
    );
    await confirmation.getByRole("button", { name: "Создать" }).click();
    await eventually(() => activeRoomName(anna)).toBe("Deep Rock Galactic • ПК");
    expect(await anna.locator(".room-item", { hasText: "CS2" }).count()).toBe(0);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    await eventually(() => cardGames(boris)).toEqual(["Deep Rock Galactic"]);

    await eventually(() => anna.locator(".room-timer").textContent()).toMatch(/^Ожидание участников 0:\d\d$/);
    expect(await anna.locator(".room-timer.warning").count()).toBe(1);
    await eventually(() => anna.locator(".room-chat-message.warning .room-chat-text").allTextContents()).toEqual([
      "⚠️ Комната закроется через 5 минут из-за неактивности",
    ]);

    await eventually(() => toasts(anna), COUNTDOWN_MS + 15000).toContain("Комната закрыта из-за неактивности");
    await eventually(() => anna.locator(".room-item", { hasText: "Deep Rock" }).count()).toBe(0);
    expect(await anna.locator(".room-empty-title").textContent()).toBe("Твоя голосовая комната");
    await eventually(() => cardGames(anna)).toEqual([]);
    await eventually(() => cardGames(boris)).toEqual([]);
    expect((await toasts(anna)).filter((text) => text === "Комната закрыта из-за неактивности")).toHaveLength(1);
    await anna.context().close();
    await boris.context().close();
  });
});
