// What the room list, the room panel and the header say about where the player is, checked against where he
// is: leaving the own room from the sidebar, the microphone indicator outside a room, the own room's count
// once it is empty, and joins of a member's room that is listed already or set to "Не беспокоить".
import { rmSync } from "node:fs";
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { speechLikeWavFile } from "./voiceServers";
import { voiceSuite } from "./voiceSuite";
import { eventually, tileNames, toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.6.10";
const STATIC = "127.0.6.200";

const speech = speechLikeWavFile();
afterAll(() => rmSync(speech, { force: true }));

const { signIn } = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: "Клуб Честный",
  browserArgs: [`--use-file-for-fake-audio-capture=${speech}`],
});

const lastToast = async (page: Page) => (await toasts(page)).slice(-1)[0];
const ownItem = (page: Page) => page.locator(".room-item.own-room");
const member = (page: Page, nickname: string) => page.locator(".member-item", { hasText: nickname });

/** Where the page says the player is: panel, badge, header indicator, the highlighted entry, the tiles. */
async function shownPlace(page: Page) {
  return {
    panel: await page.locator(".room-title").textContent(),
    badge: await page.locator(".room-badge").textContent(),
    micIndicator: await page.locator(".mic-indicator").count(),
    active: await page.locator(".room-item.active .room-item-name").allTextContents(),
    tiles: await tileNames(page),
  };
}

const NOWHERE = { panel: "Моя комната", badge: "Не подключено", micIndicator: 0, active: [], tiles: [] };

async function joinFromList(page: Page, nickname: string): Promise<void> {
  await eventually(() => member(page, nickname).count()).toBe(1);
  await member(page, nickname).hover();
  await member(page, nickname).locator(".member-join-btn").click();
}

describe("leaving the own room from the sidebar while a private room is listed", () => {
  test("leaves the player in no room: nothing else is entered, nothing claims a connection, the count is 0", async () => {
    const anna = await signIn("Аня");
    await anna.locator(".room-add-btn").click();
    await anna.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
    const privateItem = anna.locator(".room-item", { hasText: "Код:" });
    await privateItem.waitFor();
    await anna.locator(".room-connect-btn").click();
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    await eventually(() => ownItem(anna).locator(".room-item-count").textContent()).toBe("1 участник");
    expect(await anna.locator(".mic-indicator").count()).toBe(1);

    await ownItem(anna).hover();
    await ownItem(anna).locator(".room-item-leave").click();
    await eventually(() => lastToast(anna)).toBe("Вы вышли из комнаты");
    await eventually(() => shownPlace(anna)).toEqual(NOWHERE);
    // Late occupancy reports of the room just left must not bring a head back into it.
    await anna.waitForTimeout(3000);
    expect(await shownPlace(anna)).toEqual(NOWHERE);
    expect(await ownItem(anna).locator(".room-item-count").textContent()).toBe("0 участников");
    expect(await privateItem.locator(".room-item-count").textContent()).toMatch(/^0 участников • Код: /);
    expect(await anna.locator("audio").count()).toBe(0);

    // The private room is entered when chosen, and then everything says so.
    await privateItem.click();
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    const code = (await privateItem.locator(".room-item-count").textContent())!.match(/Код: ([A-Z0-9]{6})/)![1];
    expect(await shownPlace(anna)).toEqual({
      panel: `Комната ${code}`,
      badge: "Подключено",
      micIndicator: 1,
      active: [`Комната ${code}`],
      tiles: ["Аня (ты)"],
    });
    await anna.context().close();
  });
});

describe("a member's room that is listed already", () => {
  test("while the player is elsewhere, a join enters it and says so; only while he is in it, he is told he is", async () => {
    const [vika, boris] = await Promise.all([signIn("Вика"), signIn("Борис")]);
    await joinFromList(vika, "Борис");
    await eventually(() => tileNames(vika)).toEqual(["Вика (ты)"]);
    expect(await lastToast(vika)).toBe("Подключился к комнате Борис");

    await ownItem(vika).click();
    await eventually(() => vika.locator(".room-title").textContent()).toBe("Моя комната");
    await eventually(() => tileNames(vika)).toEqual(["Вика (ты)"]);

    await joinFromList(vika, "Борис");
    await eventually(() => vika.locator(".room-title").textContent()).toBe("Борис");
    expect(await lastToast(vika)).toBe("Подключился к комнате Борис");
    await eventually(() => tileNames(vika)).toEqual(["Вика (ты)"]);

    await joinFromList(vika, "Борис");
    await eventually(() => lastToast(vika)).toBe("Вы уже в комнате Борис");
    await vika.context().close();
    await boris.context().close();
  });

  test("a member set to «Не беспокоить» is refused with the refusal's text, and the player stays where he is", async () => {
    const [gosha, dasha] = await Promise.all([signIn("Гоша"), signIn("Даша")]);
    await gosha.locator(".room-connect-btn").click();
    await eventually(() => tileNames(gosha)).toEqual(["Гоша (ты)"]);
    await dasha.locator(".status-dropdown-trigger").click();
    await dasha.locator(".status-dropdown-item", { hasText: "Не беспокоить" }).click();
    await eventually(() => toasts(dasha)).toContain("Статус изменен");

    await joinFromList(gosha, "Даша");
    await eventually(() => lastToast(gosha)).toBe("Не удалось подключиться");
    expect(await gosha.locator(".rooms-section .sidebar-section-title").textContent()).toBe("Комнаты (1/5)");
    expect(await shownPlace(gosha)).toEqual({
      panel: "Моя комната",
      badge: "Подключено",
      micIndicator: 1,
      active: ["Моя комната"],
      tiles: ["Гоша (ты)"],
    });
    await gosha.context().close();
    await dasha.context().close();
  });
});
