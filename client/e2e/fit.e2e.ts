// Every screen state at the window sizes the program allows (800×600 the smallest, 900×650 the default,
// 1280×800): nothing sticks out sideways, every visible control is inside the window, long names are cut
// with a hover hint, and an axe-core scan finds nothing serious. A screenshot of each state and size goes
// to out/screens/ for review. Long nicknames, club, game, map and PC names throughout; seven players
// without a browser fill the member list, the voice room and the board, an eighth page shares its screen.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { newContext } from "./browser";
import { signInBot, type Bot } from "./clubBots";
import { axeFindings, fitProblems, isDesignContrast, type AxeFinding } from "./fit";
import { voiceSuite } from "./voiceSuite";
import type { TestWindow } from "./testWindow";
import { eventually } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.3.10";
const STATIC = "127.0.3.200";

const SIZES: Array<[number, number]> = [
  [800, 600],
  [900, 650],
  [1280, 800],
];
const SCREENS = resolve(__dirname, "../../out/screens");

const CLUB_NAME = "Компьютерный клуб «Велмора Арена» на Невском";
const NICKNAME = "Александра_Великолепная_из_девятого_зала_клуба";
const BOT_NAMES = [
  "Константин_Константинопольский_Второй",
  "Мария-Антуанетта_с_третьего_ряда",
  "Длинноеимябезпробеловкотороенекуданеделось",
  "Владислав Вячеславович Всеволодов",
  "Евгения_Победительница_Турниров",
  "Ярослав_Ночной_Снайпер_2007",
  "Бот",
];
const SHARER = "Станислава_Транслирующая_Свой_Экран";
const LONG_GAME = "Warhammer 40,000: Darktide — Traitor Guard edition";
const LONG_MAP = "Tertium Hive, Comms-Plex — Secure Servitor Data";

// One bot sits at a seat with a long PC label.
const SEAT_ID = "0123456789abcdef";
const seats = join(tmpdir(), `veriv-fit-seats-${process.pid}.json`);
writeFileSync(seats, JSON.stringify({ [SEAT_ID]: "ПК-14 · VIP-зона у окна, второй этаж" }));
afterAll(() => rmSync(seats, { force: true }));

const suite = voiceSuite({
  club: CLUB,
  static: STATIC,
  clubName: CLUB_NAME,
  clubArgs: ["--seats", seats, "--game-room-countdown-ms", "400000"],
});
const clubUrl = `http://${CLUB}:3003`;

const settle = (page: Page) => page.waitForTimeout(350);

/** Contrast findings on the design's own colours, told once at the end. */
const designContrast = new Map<string, number>();
afterAll(() => {
  const lines = [...designContrast].map(([pair, count]) => `  ${pair}: ${count}`);
  if (lines.length) console.log(`axe-core contrast findings on the design's colours (accepted):\n${lines.join("\n")}`);
});

/** Measures the state at every size (screenshot each), then scans it with axe-core at the default size. */
async function visit(page: Page, state: string) {
  for (const [width, height] of SIZES) {
    await page.setViewportSize({ width, height });
    await settle(page);
    await page.screenshot({ path: join(SCREENS, `${state}-${width}x${height}.png`) });
    expect.soft(await page.evaluate(fitProblems), `${state} at ${width}×${height}`).toEqual([]);
  }
  await page.setViewportSize({ width: 900, height: 650 });
  const findings = await axeFindings(page);
  for (const finding of findings.filter(isDesignContrast)) {
    const pair = `${finding.data?.fgColor} on ${finding.data?.bgColor}`;
    designContrast.set(pair, (designContrast.get(pair) ?? 0) + 1);
  }
  expect
    .soft(
      findings.filter((finding: AxeFinding) => !isDesignContrast(finding)),
      `axe-core on ${state}`,
    )
    .toEqual([]);
  // The next state opens in the smallest window, where menus place themselves with the least room.
  await page.setViewportSize({ width: SIZES[0][0], height: SIZES[0][1] });
}

/** The LiveKit room name of the signed-in player's personal room or own game room, from the club server. */
const ownRoomName = (page: Page, what: "personal" | "game") =>
  page.evaluate(
    async ({ apiBase, what }) => {
      const get = (path: string) =>
        fetch(apiBase + path, { headers: { Authorization: `Bearer ${localStorage.getItem("vede_token")}` } }).then(
          (r) => r.json(),
        );
      return what === "personal"
        ? `vede-room-${(await get("/auth/me")).guest.id}`
        : ((await get("/gamerooms/my")).room.livekit_room as string);
    },
    { apiBase: `${clubUrl}/api`, what },
  );

const bots: Bot[] = [];
afterAll(() => bots.forEach((bot) => bot.close()));

describe("every state fits 800×600, 900×650 and 1280×800", () => {
  let page: Page;

  test("login, the server setup and its dialog", async () => {
    rmSync(SCREENS, { recursive: true, force: true });
    mkdirSync(SCREENS, { recursive: true });
    const context = await newContext(suite.browser(), { discovery: { localAddress: CLUB, prefixes: [] } });
    page = await context.newPage();
    await page.setViewportSize({ width: SIZES[0][0], height: SIZES[0][1] });
    await page.goto(suite.siteUrl());
    await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).waitFor();
    await visit(page, "setup-panel");

    await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).click();
    await page.getByPlaceholder("Никнейм").fill("  ");
    await page.getByRole("button", { name: "Войти" }).click();
    await page.locator(".auth-error").waitFor();
    await visit(page, "login-error");

    await page.keyboard.press("Control+Shift+K");
    await page.locator(".modal").waitFor();
    await page.getByPlaceholder("192.168.1.100").last().fill("192.168.100.100");
    await visit(page, "setup-dialog");
    await page.locator(".modal").getByRole("button", { name: "Отмена" }).click();

    // Online before the player signs in, so that the first member load brings the PC label.
    for (const [index, name] of BOT_NAMES.entries()) {
      bots.push(await signInBot(clubUrl, name, index === 0 ? SEAT_ID : undefined));
    }
    await Promise.all(bots.map((bot) => bot.goOnline()));
    await page.getByPlaceholder("Никнейм").fill(NICKNAME);
    await page.getByRole("button", { name: "Войти" }).click();
    await page.locator(".header-username").waitFor();
  });

  test("the main screen, its menus and dialogs, the board with long names", async () => {
    // The count comes over the realtime channel: once it is there, so are the posts' events.
    await eventually(() => page.locator(".online-total").textContent()).toBe(`${BOT_NAMES.length + 1} онлайн`);
    await bots[1].setStatus("dnd");
    await bots[2].setStatus("idle");
    await bots[0].post({ game: LONG_GAME, map: LONG_MAP, team_size: 10, visibility: "everyone", password: "secret" });
    await bots[1].post({ game: "CS2", map: "Mirage", visibility: "all_clubs" });
    await bots[2].post({ game: "Escape from Tarkov: Arena — Ranked Team Deathmatch", visibility: "my_vede" });
    await eventually(() => page.locator(".lfg-card").count()).toBe(3);
    await eventually(() => page.locator(".member-item").count()).toBe(BOT_NAMES.length);
    await visit(page, "main");

    await page.locator(".status-dropdown-trigger").click();
    await visit(page, "status-menu");
    await page.keyboard.press("Escape");
    await page.locator(".header").click({ position: { x: 300, y: 10 } });

    await page.locator(".room-add-btn").click();
    await visit(page, "room-menu");
    await page.getByRole("menuitem", { name: "Войти по коду" }).click();
    await page.locator(".room-code-input").fill("abc12");
    await visit(page, "join-code-dialog");
    await page.locator(".modal").getByRole("button", { name: "Отмена" }).click();

    await page.getByRole("button", { name: "Создать пост" }).click();
    await page.locator("#lfg-game").selectOption("other");
    await page.locator("#lfg-custom-game").fill(LONG_GAME);
    await visit(page, "create-post-dialog");
    await page.locator(".modal").getByRole("button", { name: "Отмена" }).click();

    await page.locator(".lfg-scope-btn").click();
    await visit(page, "scope-menu");
    await page.getByRole("menuitemradio", { name: "Все клубы" }).click();
    // The club-only post is not in this scope; the two others show their club.
    await eventually(() => page.locator(".lfg-card-club").count()).toBe(2);
    await page.locator(".lfg-filter-input").fill("a");
    await visit(page, "game-suggestions");
    await page.locator(".lfg-filter-input").fill("");
    await page.locator(".lfg-card", { hasText: LONG_GAME }).getByRole("button", { name: "Присоединиться" }).click();
    await visit(page, "password-prompt");
    await page.locator(".lfg-password-input").press("Escape");

    await page.locator(".header-btn").first().click();
    await visit(page, "settings-sound");
    await page.getByRole("tab", { name: "Приложение" }).click();
    await visit(page, "settings-application");
    await page.getByRole("button", { name: "Закрыть" }).click();
  });

  test("voice rooms: alone, with eight players, context menus, a countdown and a confirmation", async () => {
    await page.locator(".room-connect-btn").click();
    await eventually(() => page.locator(".participant").count()).toBe(1);
    await visit(page, "room-alone");

    const ownRoom = await ownRoomName(page, "personal");
    for (const bot of bots.slice(0, 6)) await bot.joinVoice(ownRoom);
    const sharer = await suite.signIn(SHARER, {
      initScript: () => {
        (window as unknown as TestWindow).__VELMORA_SCREEN_SHARE__ = { iceServers: [] };
      },
    });
    await sharer.locator(".member-item", { hasText: NICKNAME }).hover();
    await sharer.locator(".member-item", { hasText: NICKNAME }).locator(".member-join-btn").click();
    await eventually(() => page.locator(".participant").count()).toBe(8);
    // The PC labels come with the member list's 30-second reload (the realtime snapshot has none).
    await expect.poll(() => page.locator(".member-pc").count(), { timeout: 35000 }).toBe(1);
    await visit(page, "room-eight");

    await page.locator(".member-item").first().click({ button: "right" });
    await visit(page, "member-context-menu");
    await page.keyboard.press("Escape");
    await page.locator(".header").click({ position: { x: 300, y: 10 } });

    await sharer.locator(".voice-btn.screen").click();
    await eventually(() => page.locator(".screen-share-viewer video").count()).toBe(1);
    await visit(page, "screen-share");
    await sharer.context().close();

    await page.locator(".member-item", { hasText: BOT_NAMES[2] }).hover();
    await page.locator(".member-item", { hasText: BOT_NAMES[2] }).locator(".member-join-btn").click();
    await page.locator(".room-add-btn").click();
    await page.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
    await page.locator(".room-item", { hasText: "Код:" }).waitFor();

    await page.getByRole("button", { name: "Создать пост" }).click();
    await page.locator(".modal").getByRole("button", { name: "Создать" }).click();
    await eventually(() => page.locator(".room-timer").count()).toBe(1);
    await visit(page, "countdown");

    await page.locator(".room-item", { hasText: "• ПК" }).click({ button: "right" });
    await visit(page, "room-context-menu");
    await page.keyboard.press("Escape");
    await page.locator(".header").click({ position: { x: 300, y: 10 } });

    await bots[6].joinVoice(await ownRoomName(page, "game"));
    await eventually(() => page.locator(".participant").count()).toBe(2);
    await page.getByRole("button", { name: "Создать пост" }).click();
    await page.locator("#lfg-game").selectOption("CS2");
    await page.locator(".lfg-create-modal").getByRole("button", { name: "Создать" }).click();
    await page.locator(".modal", { hasText: "Создать новый пост?" }).waitFor();
    await visit(page, "confirm-dialog");
    await page.locator(".modal", { hasText: "Создать новый пост?" }).getByRole("button", { name: "Отмена" }).click();
    await page.context().close();
  });
});
