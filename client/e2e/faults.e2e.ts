// Players in browser pages while the development servers on loopback break under them: a club server
// killed and started again without its sessions, one frozen and thawed, a media server killed and started
// again, a realtime channel dropped over and over, a voice token that hangs across a sign-out, and a
// push-to-talk join while the microphone sounds.
import { rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newContext } from "./browser";
import { showsPicture } from "./screenSharePicture";
import { createRelay, startStaticServer } from "./servers";
import {
  audioPeak,
  launchVoiceBrowser,
  mediaServerKind,
  speechLikeWavFile,
  startMediaServer,
  startVoiceClubServer,
  type ToolServer,
} from "./voiceServers";
import type { TestWindow } from "./testWindow";
import { eventually, tileNames, toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.9.10";
const DROPPING = "127.0.9.20";
const HOLDING = "127.0.9.30";
const OUT_OF_REACH = "127.0.9.40";
const STATIC = "127.0.9.200";

/** The PC the club has bound to a player; its page plays the host with this machine identifier. */
const BOUND_PC = "f0e1d2c3b4a59687";
const BOUND_PLAYER = "Стойкая";
/** How long the frozen club server stays frozen: past the 10 s request limit, short of the channel's 45 s ping timeout. */
const FREEZE_MS = 25000;

const speech = speechLikeWavFile();
const machines = join(tmpdir(), `veriv-faults-machines-${process.pid}.json`);
writeFileSync(machines, JSON.stringify({ [BOUND_PC]: BOUND_PLAYER }));
afterAll(() => [speech, machines].forEach((file) => rmSync(file, { force: true })));

/** The rows about the club server run once, with our media server; those about the media path run on each. */
const clubServerRow = describe.skipIf(mediaServerKind !== "ours");

let browser: Browser;
let site: { url: string; stop(): Promise<void> };
let media: ToolServer;
let club: ToolServer;
/** Every profile a test opened, closed after it whatever its end, so that nobody stays online for the next. */
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  site = await startStaticServer(STATIC);
  media = await startMediaServer(CLUB);
  // The club keeps its PC bindings across restarts; its sessions it does not.
  club = await startVoiceClubServer(CLUB, "Клуб Сбой", ["--machines", machines]);
  browser = await launchVoiceBrowser([`--use-file-for-fake-audio-capture=${speech}`]);
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((context) => context.close()));
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([club?.stop(), media?.stop()]);
  await site?.stop();
});

interface Player {
  /** Signs in by this nickname; without one the page waits for the machine sign-in of `hardwareId`. */
  nickname?: string;
  hardwareId?: string;
  /** Where discovery finds the club (a relay in front of it, for instance). */
  address?: string;
  initScript?: () => void;
}

/** A fresh profile that searches for the club and is signed in; answers the page. */
async function player({ nickname, hardwareId, address = CLUB, initScript }: Player): Promise<Page> {
  const context = await newContext(browser, { discovery: { localAddress: address, prefixes: [] }, hardwareId });
  contexts.push(context);
  // Screen shares connect peers with host candidates on loopback only, no ICE server.
  await context.addInitScript(() => {
    (window as unknown as TestWindow).__VELMORA_SCREEN_SHARE__ = { iceServers: [] };
  });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`[${nickname ?? hardwareId}] page error:`, error));
  await page.goto(site.url);
  await page.getByRole("button", { name: "🔍 Найти сервер автоматически" }).click();
  if (nickname) await signInAs(page, nickname);
  else await page.locator(".header-username").waitFor({ timeout: 15000 });
  return page;
}

async function signInAs(page: Page, nickname: string): Promise<void> {
  await page.getByPlaceholder("Никнейм").fill(nickname);
  await page.getByRole("button", { name: "Войти" }).click();
  await page.locator(".header-username", { hasText: nickname }).waitFor({ timeout: 15000 });
}

const memberNames = (page: Page) => page.locator(".member-item .member-name").allTextContents();
const token = (page: Page) => page.evaluate(() => localStorage.getItem("vede_token"));
const onLoginForm = (page: Page) => page.getByPlaceholder("Никнейм").isVisible();

/** The guest joins the owner's own room from the member list; both then see both tiles. */
async function joinFromList(guest: Page, guestName: string, owner: Page, ownerName: string): Promise<void> {
  const listed = guest.locator(".member-item", { hasText: ownerName });
  await listed.hover();
  await listed.locator(".member-join-btn").click();
  await eventually(() => tileNames(guest)).toEqual([`${guestName} (ты)`, ownerName]);
  await eventually(() => tileNames(owner)).toEqual([`${ownerName} (ты)`, guestName]);
}

/** The owner opens his own room and the guest joins it. */
async function ownRoomWithGuest(owner: Page, ownerName: string, guest: Page, guestName: string): Promise<void> {
  await owner.locator(".room-connect-btn").click();
  await eventually(() => tileNames(owner)).toEqual([`${ownerName} (ты)`]);
  await joinFromList(guest, guestName, owner, ownerName);
}

clubServerRow("a club server killed while two players talk, started again without its sessions", () => {
  test("within 20 s the bound PC is signed in again and keeps its room; the other is on the login form with a notice", async () => {
    const stoika = await player({ hardwareId: BOUND_PC });
    const boris = await player({ nickname: "Борис" });
    expect(await stoika.locator(".header-username").textContent()).toBe(BOUND_PLAYER);
    await ownRoomWithGuest(stoika, BOUND_PLAYER, boris, "Борис");
    await eventually(() => audioPeak(boris)).toBeGreaterThan(10);
    const [seenBefore, seenBeforeBoris] = [(await toasts(stoika)).length, (await toasts(boris)).length];
    const oldToken = await token(stoika);

    await club.kill();
    await club.restart();
    const restartedAt = Date.now();
    await eventually(async () => (await token(stoika)) ?? oldToken, 20000).not.toBe(oldToken);
    await eventually(() => onLoginForm(boris), 20000).toBe(true);
    expect(Date.now() - restartedAt).toBeLessThanOrEqual(20000);

    const stoikaSaw = (await toasts(stoika)).slice(seenBefore);
    const borisSaw = (await toasts(boris)).slice(seenBeforeBoris);
    expect(stoikaSaw).toContain(`Добро пожаловать, ${BOUND_PLAYER}`);
    expect(borisSaw).toContain("Сессия завершена. Войдите снова");
    expect(stoikaSaw.length, JSON.stringify(stoikaSaw)).toBeLessThanOrEqual(3);
    expect(borisSaw.length, JSON.stringify(borisSaw)).toBeLessThanOrEqual(3);

    // The bound player's room went on: one listed room, connected, and the guest has left it.
    expect(await stoika.locator(".header-username").textContent()).toBe(BOUND_PLAYER);
    expect(await stoika.locator(".rooms-section .sidebar-section-title").textContent()).toBe("Комнаты (1/5)");
    expect(await stoika.locator(".room-item").count()).toBe(1);
    expect(await stoika.locator(".room-badge").textContent()).toBe("Подключено");
    await eventually(() => tileNames(stoika)).toEqual([`${BOUND_PLAYER} (ты)`]);
    expect(await boris.locator("audio").count()).toBe(0);

    // The guest signs in again and is back in the room, hearing its owner.
    await signInAs(boris, "Борис");
    await eventually(() => memberNames(boris)).toContain(BOUND_PLAYER);
    await joinFromList(boris, "Борис", stoika, BOUND_PLAYER);
    await eventually(() => audioPeak(boris)).toBeGreaterThan(10);
  }, 90000);
});

clubServerRow("a club server frozen, then thawed", () => {
  test("the pages answer and sign-out ends within 5 s while it is frozen; afterwards sign-in and presence work again", async () => {
    const [anna, gleb] = await Promise.all([player({ nickname: "Анна" }), player({ nickname: "Глеб" })]);
    await eventually(() => memberNames(anna)).toEqual(["Глеб"]);
    await eventually(() => memberNames(gleb)).toEqual(["Анна"]);

    club.freeze();
    const frozenAt = Date.now();
    try {
      // A menu opens and closes; the page's own script answers.
      await anna.locator(".room-add-btn").click();
      await anna.getByRole("menuitem", { name: "Войти по коду" }).waitFor({ timeout: 2000 });
      await anna.keyboard.press("Escape");
      expect(await gleb.evaluate(() => document.querySelector(".header-username")?.textContent)).toBe("Глеб");

      await anna.locator(".header-btn.logout").click();
      await anna.getByPlaceholder("Никнейм").waitFor({ timeout: 5000 });
      expect(await toasts(anna)).toContain("Вы вышли");
      expect(await token(anna)).toBeNull();

      // Still frozen past the request limit: the signed-in page goes on answering.
      await gleb.waitForTimeout(Math.max(0, FREEZE_MS - (Date.now() - frozenAt)));
      await gleb.locator(".room-add-btn").click();
      await gleb.getByRole("menuitem", { name: "Войти по коду" }).waitFor({ timeout: 2000 });
      await gleb.keyboard.press("Escape");
    } finally {
      club.thaw();
    }

    await signInAs(anna, "Анна");
    await eventually(() => memberNames(anna)).toEqual(["Глеб"]);
    await eventually(() => memberNames(gleb)).toEqual(["Анна"]);
    for (const page of [anna, gleb]) {
      await eventually(() => page.locator(".online-count").textContent()).toMatch(/^2 онлайн/);
    }
    expect(await gleb.locator(".header-username").textContent()).toBe("Глеб");
    expect(await toasts(gleb)).not.toContain("Сессия завершена. Войдите снова");
  }, 90000);
});

describe("a media server killed while two players talk, started again", () => {
  const watchStatus = () => {
    const w = window as unknown as TestWindow;
    w.__statuses = [];
    new MutationObserver(() => {
      const text = document.querySelector(".empty-room")?.textContent ?? null;
      if (text !== null && text !== w.__statuses[w.__statuses.length - 1]) w.__statuses.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  const statuses = (page: Page) => page.evaluate(() => (window as unknown as TestWindow).__statuses);
  /** The waiting texts of a first connection's attempts; the failure text is not among them. */
  const ATTEMPTS = ["Подключение...", "Попытка 1/3...", "Попытка 2/3..."];

  const seenByEither = async (pages: Page[]) => (await Promise.all(pages.map(statuses))).flat();
  test.each<[string, string, (pages: Page[]) => Promise<unknown>, string[]]>([
    ["Дина", "Егор", ([page]) => page.waitForTimeout(3000), []],
    // The LiveKit client tries for about 45 s by itself before it gives the room up, each page on its own
    // clock: the server comes back once the first of them tries, so both have their attempts left.
    [
      "Жора",
      "Злата",
      (pages) => eventually(() => seenByEither(pages), 80000).toContain("Попытка 1/3..."),
      ["Попытка 1/3..."],
    ],
  ])(
    "%s's room, heard by %s, is connected again with both tiles and the voice back, by at most the attempts of a first connection",
    async (owner, guest, whileAway, shown) => {
      const [ownerPage, guestPage] = await Promise.all([
        player({ nickname: owner, initScript: watchStatus }),
        player({ nickname: guest, initScript: watchStatus }),
      ]);
      await eventually(() => memberNames(guestPage)).toContain(owner);
      await ownRoomWithGuest(ownerPage, owner, guestPage, guest);
      await eventually(() => audioPeak(guestPage)).toBeGreaterThan(10);
      const before = [(await statuses(ownerPage)).length, (await statuses(guestPage)).length];

      await media.kill();
      try {
        await whileAway([ownerPage, guestPage]);
      } finally {
        await media.restart();
      }

      await eventually(() => tileNames(ownerPage), 30000).toEqual([`${owner} (ты)`, guest]);
      await eventually(() => tileNames(guestPage), 30000).toEqual([`${guest} (ты)`, owner]);
      expect(await ownerPage.locator(".room-badge").textContent()).toBe("Подключено");
      await eventually(() => audioPeak(guestPage)).toBeGreaterThan(10);
      const seenByOwner = (await statuses(ownerPage)).slice(before[0]);
      const seen = [...seenByOwner, ...(await statuses(guestPage)).slice(before[1])];
      console.log(`waiting texts while the media server was away: ${JSON.stringify(seen)}`);
      for (const text of seen) expect(ATTEMPTS).toContain(text);
      for (const text of shown) expect(seen).toContain(text);
    },
    150000,
  );
});

clubServerRow("a realtime channel dropped ten times in a row", () => {
  const relay = createRelay(DROPPING, 3003, { host: CLUB, port: 3003 });
  // The pages find the media server beside the club server, at the same address.
  const mediaRelay = createRelay(DROPPING, 7880, { host: CLUB, port: 7880 });
  beforeAll(() => Promise.all([relay.up(), mediaRelay.up()]));
  afterAll(() => Promise.all([relay.down(), mediaRelay.down()]));

  test("afterwards one connection per page, presence right, the room and the share kept", async () => {
    const [zoya, ilya] = await Promise.all([
      player({ nickname: "Зоя", address: DROPPING }),
      player({ nickname: "Илья", address: DROPPING }),
    ]);
    await eventually(() => memberNames(ilya)).toEqual(["Зоя"]);
    await ownRoomWithGuest(zoya, "Зоя", ilya, "Илья");
    await zoya.locator(".voice-btn.screen").click();
    await eventually(() => ilya.locator(".screen-share-viewer .screen-share-title").allTextContents()).toEqual([
      "Зоя транслирует экран",
    ]);
    await eventually(() => showsPicture(ilya)).toBe(true);

    await eventually(() => relay.realtimeSockets()).toBe(2);
    const firstDropAt = Date.now();
    for (let drop = 0; drop < 10; drop += 1) {
      relay.cutRealtime();
      await eventually(() => relay.realtimeSockets()).toBe(2);
      // A socket cut while it still proves itself leaves that page on polling, which is no drop of the channel.
      await zoya.waitForTimeout(1000);
    }
    console.log(`ten drops, each followed by both pages connected again, in ${Date.now() - firstDropAt} ms`);
    // Nothing more comes up once the channel has settled: no second connection of either page.
    await zoya.waitForTimeout(3000);
    expect(relay.realtimeSockets()).toBe(2);

    await eventually(() => memberNames(zoya)).toEqual(["Илья"]);
    await eventually(() => memberNames(ilya)).toEqual(["Зоя"]);
    for (const page of [zoya, ilya]) {
      await eventually(() => page.locator(".online-count").textContent()).toMatch(/^2 онлайн/);
    }
    expect(await tileNames(zoya)).toEqual(["Зоя (ты)", "Илья"]);
    expect(await tileNames(ilya)).toEqual(["Илья (ты)", "Зоя"]);
    expect(await zoya.locator(".voice-btn.screen").textContent()).toBe(" Остановить");
    await eventually(() => ilya.locator(".screen-share-viewer .screen-share-title").allTextContents()).toEqual([
      "Зоя транслирует экран",
    ]);
    await eventually(() => showsPicture(ilya)).toBe(true);
    console.log("notices at the sharer:", JSON.stringify(await toasts(zoya)));
  }, 120000);
});

clubServerRow("a sign-out while the voice token request hangs", () => {
  const relay = createRelay(HOLDING, 3003, { host: CLUB, port: 3003 });
  beforeAll(() => relay.up());
  afterAll(() => relay.down());

  test("no microphone is captured after the sign-out, not even when the answer comes late", async () => {
    const countCaptures = () => {
      const w = window as unknown as TestWindow;
      w.__captures = [];
      const capture = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const at = performance.now();
        const stream = await capture(constraints);
        w.__captures.push({ at, stream });
        return stream;
      };
    };
    const page = await player({ nickname: "Жанна", address: HOLDING, initScript: countCaptures });
    relay.hold("POST /api/livekit/token");
    await page.locator(".room-connect-btn").click();
    await eventually(() => relay.held()).toBeGreaterThan(0);

    await page.locator(".header-btn.logout").click();
    await page.getByPlaceholder("Никнейм").waitFor({ timeout: 5000 });
    const signedOutAt = await page.evaluate(() => performance.now());
    relay.release();
    // Time for whatever a late answer could start: a join connects and captures within it.
    await page.waitForTimeout(3000);
    const captures = await page.evaluate((since) => {
      const all = (window as unknown as TestWindow).__captures;
      return {
        after: all.filter((c) => c.at >= since).length,
        live: all.flatMap((c) => c.stream.getAudioTracks()).filter((t) => t.readyState === "live").length,
      };
    }, signedOutAt);
    expect(captures).toEqual({ after: 0, live: 0 });
    expect(await page.locator(".participant").count()).toBe(0);
  });
});

describe("a push-to-talk join while the microphone sounds", () => {
  test("the other player hears nothing until the first press, then the voice", async () => {
    // What arrives over the network, whether the page plays it or not: a muted player's audio element rests,
    // so the page's own playing says nothing about what is sent.
    const recordHeard = () => {
      const w = window as unknown as TestWindow;
      w.__heard = [];
      const NativePeerConnection = window.RTCPeerConnection;
      window.RTCPeerConnection = class extends NativePeerConnection {
        constructor(configuration?: RTCConfiguration) {
          super(configuration);
          this.addEventListener("track", ({ track }) => {
            if (track.kind !== "audio") return;
            const stream = new MediaStream([track]);
            // A received track reaches an audio graph only while an element plays it.
            const element = new Audio();
            element.muted = true;
            element.srcObject = stream;
            void element.play();
            const context = new AudioContext();
            const analyser = context.createAnalyser();
            context.createMediaStreamSource(stream).connect(analyser);
            const samples = new Float32Array(analyser.fftSize);
            setInterval(() => {
              analyser.getFloatTimeDomainData(samples);
              const rms = Math.sqrt(samples.reduce((sum, s) => sum + s * s, 0) / samples.length);
              w.__heard.push({ at: performance.now(), rms });
            }, 20);
          });
        }
      };
    };
    const [lev, mira] = await Promise.all([
      player({ nickname: "Лев", initScript: recordHeard }),
      player({ nickname: "Мира" }),
    ]);
    await mira.locator('.header-btn[data-tooltip="Настройки"]').click();
    await mira.locator(".mode-select").selectOption("ptt");
    await eventually(() => mira.locator(".setting-description", { hasText: "Нажми и говори" }).count()).toBe(1);
    await mira.getByRole("button", { name: "Закрыть" }).click();

    await eventually(() => memberNames(mira)).toContain("Лев");
    await ownRoomWithGuest(lev, "Лев", mira, "Мира");
    // The voice has had its time to arrive, if it were sent.
    await lev.waitForTimeout(3000);
    const pressedAt = await lev.evaluate(() => performance.now());
    await mira.keyboard.down("Backquote");
    const loudest = (page: Page, from: number, to = Infinity) =>
      page.evaluate(
        ({ from, to }) =>
          Math.max(
            0,
            ...(window as unknown as TestWindow).__heard.filter((h) => h.at >= from && h.at < to).map((h) => h.rms),
          ),
        { from, to },
      );
    await eventually(async () => loudest(lev, (await lev.evaluate(() => performance.now())) - 500)).toBeGreaterThan(
      0.01,
    );
    await mira.keyboard.up("Backquote");
    const measuredBefore = await lev.evaluate(
      (to) => (window as unknown as TestWindow).__heard.filter((h) => h.at < to).length,
      pressedAt,
    );
    expect(measuredBefore).toBeGreaterThan(0);
    expect(await loudest(lev, 0, pressedAt)).toBeLessThan(0.001);
  });
});

// Last: a page cut off abruptly leaves its old session on the club server until the server's ping timeout,
// so its player stays listed a while after the test; no later test may count the members.
describe("a club server out of reach for a while, then back with its sessions", () => {
  const relay = createRelay(OUT_OF_REACH, 3003, { host: CLUB, port: 3003 });
  beforeAll(() => relay.up());
  afterAll(() => relay.down());

  test("a quiet bar under the header and presence unknown while it is gone, both gone when it is back; one notice each way", async () => {
    const [vera, gleb] = await Promise.all([
      player({ nickname: "Вера", address: OUT_OF_REACH }),
      player({ nickname: "Глеб", address: OUT_OF_REACH }),
    ]);
    await eventually(() => memberNames(vera)).toEqual(["Глеб"]);
    await eventually(() => vera.locator(".online-count").textContent()).toMatch(/^2 онлайн/);
    const seenBefore = (await toasts(vera)).length;
    const dot = vera.locator(".member-status-dot");

    await relay.down();
    for (const page of [vera, gleb]) {
      await eventually(() => page.locator(".connection-bar").textContent(), 5000).toBe(
        "Нет связи с сервером. Переподключение...",
      );
    }
    expect(await vera.locator(".online-count").textContent()).toBe("— онлайн | — в клубе");
    expect(await dot.getAttribute("class")).toBe("member-status-dot unknown");
    expect(await dot.getAttribute("title")).toBe("Статус неизвестен: нет связи с сервером");
    // Long enough for several reconnection attempts: the bar stays, and nothing more is said.
    await vera.waitForTimeout(8000);
    expect(await vera.locator(".connection-bar").count()).toBe(1);
    expect((await toasts(vera)).slice(seenBefore)).toEqual(["Потеря связи с сервером"]);

    await relay.up();
    for (const page of [vera, gleb]) {
      await eventually(() => page.locator(".connection-bar").count()).toBe(0);
      await eventually(() => page.locator(".online-count").textContent()).toMatch(/^2 онлайн \| 2 в клубе$/);
    }
    expect(await dot.getAttribute("class")).toBe("member-status-dot");
    expect(await vera.locator(".header-username").textContent()).toBe("Вера");
    await eventually(async () => (await toasts(vera)).slice(seenBefore)).toEqual([
      "Потеря связи с сервером",
      "Связь с сервером восстановлена",
    ]);
  }, 90000);
});
