// A club's worth of realtime events in Chromium, two builds of the client side by side (the reference and
// this tree's), each against a fresh development club server on loopback:
//  1. burst: 60 members online (players without a browser), each of 30 holding a room; a burst of 1,000
//     realtime events (500 status changes, 500 room occupancy reports) reaches a signed-in page;
//  2. roster: a snapshot of 100,000 members on the realtime channel.
// For each: the longest task of the page's main thread (from a trace), the time from the last event (or the
// answer) until the page shows the final state, the DOM's size, and animation frames requested while idle.
//   bench/events/run.sh   (builds both; RUNS=n rounds, default 3)
// or, built: cd client && REF_DIST=… NEW_DIST=… npx vite-node ../bench/events/events.ts
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page, WebSocketRoute } from "playwright-core";
import { signInBot, type Bot } from "../../client/e2e/clubBots";
import { startStaticServer } from "../../client/e2e/servers";
import { launchVoiceBrowser, signedIn, startVoiceClubServer } from "../../client/e2e/voiceServers";
import { median } from "../lib/stats.mjs";
import { longestMainThreadTask } from "./trace";

const RUNS = Number(process.env.RUNS ?? 3);
/** The page's processor slowed down this many times (Chromium's CPU throttling), as on a PC that runs a game. */
const THROTTLE = Number(process.env.THROTTLE ?? 1);
/** ONLY=burst or ONLY=roster measures that scenario alone. */
const ONLY = process.env.ONLY;
/** TRACE_DIR=folder keeps each measurement's trace there (chrome://tracing or Perfetto open them). */
const TRACE_DIR = process.env.TRACE_DIR;
let traces = 0;
const MEMBERS = 60;
const ROOMS = 30;
const STATUS_EVENTS = 500;
const ROOM_EVENTS = 500;
const ROSTER = Number(process.env.ROSTER ?? 100_000);
const IDLE_MS = 2000;
/** How long the page is held while the burst reaches it; sending it takes about 500 ms. */
const HOLD_MS = 1500;
const RELEASED = "released";
/** Longer than the reference's 100,000-member render took (25 s). */
const SETTLE_LIMIT_MS = 120_000;
// Addresses of its own on loopback, apart from the test suites' and the other benchmarks'.
const CLUB = "127.0.18.10";
const STATIC = "127.0.18.20";
const STATUSES = ["idle", "dnd", "online"] as const;

const BUILDS = [
  { name: "reference", dist: process.env.REF_DIST },
  { name: "this tree", dist: process.env.NEW_DIST },
];

interface Figures {
  longestTaskMs: number;
  settleMs: number;
  domNodes: number;
  idleFrames: number;
}

/**
 * Records when the page has drawn the member section's title reading a text for the first time (the frame after
 * it appeared, once that frame's work is done), and counts the animation frames the page requests.
 */
function instrument() {
  const w = window as unknown as { __titleDrawn: Record<string, number>; __frames: number };
  w.__titleDrawn = {};
  w.__frames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    w.__frames += 1;
    return request(callback);
  };
  const seen = new Set<string>();
  new MutationObserver(() => {
    const title = document.querySelector(".members-section .sidebar-section-title")?.textContent;
    if (!title || seen.has(title)) return;
    seen.add(title);
    request(() => setTimeout(() => (w.__titleDrawn[title] = performance.timeOrigin + performance.now())));
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

/** Keeps the page's main thread busy, then marks the trace; answers when it let go (epoch ms). */
function holdMainThread(ms: number): number {
  const end = performance.now() + ms;
  while (performance.now() < end);
  console.timeStamp("released");
  return performance.timeOrigin + performance.now();
}

const membersTitle = (count: number) => `Участники клуба (${count})`;

/** When the page had first drawn the title (epoch ms), waiting for it as long as the limit allows. */
async function titleShown(page: Page, title: string): Promise<number> {
  // Each function goes to the page on its own: it names nothing of this file.
  const drawn = (t: string) => (window as unknown as { __titleDrawn: Record<string, number> }).__titleDrawn[t];
  await page.waitForFunction(drawn, title, { timeout: SETTLE_LIMIT_MS, polling: 50 });
  return page.evaluate(drawn, title);
}

/** Animation frames the page requests while nothing happens. */
async function idleFrames(page: Page): Promise<number> {
  const before = await page.evaluate(() => (window as unknown as { __frames: number }).__frames);
  await page.waitForTimeout(IDLE_MS);
  return (await page.evaluate(() => (window as unknown as { __frames: number }).__frames)) - before;
}

const domNodes = (page: Page) => page.evaluate(() => document.getElementsByTagName("*").length);

async function throttle(page: Page): Promise<void> {
  if (THROTTLE === 1) return;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: THROTTLE });
}

/** The work's answer and the longest main-thread task while it ran (after the `after` mark, when given). */
async function traced<T>(browser: Browser, page: Page, work: () => Promise<T>, after?: string): Promise<[T, number]> {
  await browser.startTracing(page, { categories: ["toplevel", "devtools.timeline"] });
  const result = await work();
  const buffer = await browser.stopTracing();
  if (TRACE_DIR) writeFileSync(join(TRACE_DIR, `trace-${++traces}.json`), buffer);
  const trace = JSON.parse(buffer.toString());
  return [result, longestMainThreadTask(trace, after)];
}

/** Signs the players in and takes them online; each of the first ROOMS is granted its own room. */
async function club(url: string): Promise<Bot[]> {
  const bots: Bot[] = [];
  for (let i = 1; i <= MEMBERS; i++) bots.push(await signInBot(url, `Игрок ${String(i).padStart(2, "0")}`));
  await Promise.all(bots.map((bot) => bot.goOnline()));
  await Promise.all(bots.slice(0, ROOMS).map((bot) => bot.grant(`vede-room-${bot.id}`)));
  return bots;
}

/**
 * The burst, as fast as the club server passes it on: every status change requested at once over HTTP, every
 * occupancy report sent at once over the channel. Answers the milliseconds it took to send.
 */
async function burst(bots: Bot[]): Promise<number> {
  const start = Date.now();
  const requests: Array<Promise<void>> = [];
  for (let i = 0; i < ROOM_EVENTS; i++) {
    const bot = bots[i % ROOMS];
    // Each report tells another count than the room's last, so each one reaches the page.
    bot.realtime().emit("voice-room-joined", {
      roomName: `vede-room-${bot.id}`,
      participantCount: 2 + (Math.floor(i / ROOMS) % 4),
    });
  }
  for (let i = 0; i < STATUS_EVENTS; i++) {
    requests.push(bots[i % MEMBERS].setStatus(STATUSES[Math.floor(i / MEMBERS) % STATUSES.length]));
  }
  await Promise.all(requests);
  return Date.now() - start;
}

async function measureBurst(browser: Browser, site: string, url: string): Promise<Figures> {
  const bots = await club(url);
  try {
    const page = await signedIn(browser, site, CLUB, "Наблюдатель", instrument);
    await titleShown(page, membersTitle(MEMBERS));
    await throttle(page);
    await page.waitForTimeout(500);
    // The page's main thread is held busy while the burst is sent, so that all of it waits for the page at
    // once, as it does when the page had no processor for a while (a game in front, a busy machine).
    const [settleMs, longestTaskMs] = await traced(
      browser,
      page,
      async () => {
        let releasedEarly = false;
        const held = page.evaluate(holdMainThread, HOLD_MS).finally(() => (releasedEarly = true));
        await new Promise((done) => setTimeout(done, 100));
        const sending = await burst(bots);
        // The last event: one member goes invisible, leaving the list, after everything before it.
        await bots[MEMBERS - 1].setStatus("invisible");
        if (releasedEarly) throw new Error(`The page let go before the burst was sent (${sending} ms)`);
        const released = await held;
        return (await titleShown(page, membersTitle(MEMBERS - 1))) - released;
      },
      RELEASED,
    );
    const figures = { longestTaskMs, settleMs, domNodes: await domNodes(page), idleFrames: await idleFrames(page) };
    await page.context().close();
    return figures;
  } finally {
    for (const bot of bots) bot.close();
  }
}

/**
 * The club's whole member list arrives as a snapshot on the realtime channel (an answer of the HTTP API is
 * read up to 2 MB, and 100,000 members are more): the harness passes the page's channel through and adds
 * the snapshot to what the server sends.
 */
async function measureRoster(browser: Browser, site: string): Promise<Figures> {
  const members = Array.from({ length: ROSTER }, (_, i) => ({
    id: 1000 + i,
    nickname: `Игрок ${i + 1}`,
    status: STATUSES[i % STATUSES.length],
  }));
  // An event packet of Engine.IO ("4") carrying Socket.IO's ("2").
  const snapshot = "42" + JSON.stringify(["vede-members-snapshot", { members }]);
  let channel: WebSocketRoute | null = null;
  const page = await signedIn(browser, site, CLUB, "Наблюдатель", instrument, (page) =>
    page.routeWebSocket(/\/socket\.io\/.*transport=websocket/, (route) => {
      route.connectToServer();
      channel = route;
    }),
  );
  await titleShown(page, membersTitle(0));
  // The channel has moved from polling to its socket.
  await page.waitForTimeout(1500);
  if (!channel) throw new Error("The page's realtime channel never opened its socket");
  await throttle(page);
  const [settleMs, longestTaskMs] = await traced(browser, page, async () => {
    const sent = Date.now();
    channel!.send(snapshot);
    return (await titleShown(page, membersTitle(ROSTER))) - sent;
  });
  const figures = { longestTaskMs, settleMs, domNodes: await domNodes(page), idleFrames: await idleFrames(page) };
  await page.context().close();
  return figures;
}

const SCENARIOS = [
  { key: "burst", name: `${MEMBERS} members, burst of ${STATUS_EVENTS + ROOM_EVENTS} events`, measure: measureBurst },
  { key: "roster", name: `${ROSTER.toLocaleString("en")} members in a snapshot`, measure: measureRoster },
].filter((scenario) => !ONLY || scenario.key === ONLY);

const figure = (values: number[], digits = 0) => {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v: number) => v.toFixed(digits);
  return `${f(median(sorted))} (${f(sorted[0])}–${f(sorted[sorted.length - 1])})`;
};

async function main() {
  for (const build of BUILDS) if (!build.dist) throw new Error("REF_DIST and NEW_DIST name the two builds");
  const sites = await Promise.all(BUILDS.map((build) => startStaticServer(STATIC, build.dist)));
  const results = new Map<string, Figures[]>();
  try {
    for (let run = 0; run < RUNS; run++) {
      // Alternating order, so that neither build always runs on a warmer machine.
      const order = run % 2 === 0 ? [0, 1] : [1, 0];
      for (const scenario of SCENARIOS) {
        for (const b of order) {
          const clubServer = await startVoiceClubServer(CLUB, "Клуб Событий");
          const browser = await launchVoiceBrowser();
          try {
            const figures = await scenario.measure(browser, sites[b].url, `http://${CLUB}:3003`);
            const key = `${scenario.name}|${BUILDS[b].name}`;
            results.set(key, [...(results.get(key) ?? []), figures]);
            console.log(`run ${run + 1}, ${scenario.name}, ${BUILDS[b].name}:`, JSON.stringify(figures));
          } finally {
            await browser.close();
            await clubServer.stop();
          }
        }
      }
    }
  } finally {
    await Promise.all(sites.map((site) => site.stop()));
  }
  const slowed = THROTTLE === 1 ? "" : `, the page's processor ${THROTTLE}× slower`;
  console.log(`\nMedian (smallest–largest) of ${RUNS} runs${slowed}:\n`);
  console.log("| scenario | build | longest task ms | settled after ms | DOM elements | frames while idle (2 s) |");
  console.log("|---|---|---|---|---|---|");
  for (const scenario of SCENARIOS) {
    for (const build of BUILDS) {
      const rows = results.get(`${scenario.name}|${build.name}`) ?? [];
      const of = (key: keyof Figures) => figure(rows.map((row) => row[key]));
      console.log(
        `| ${scenario.name} | ${build.name} | ${of("longestTaskMs")} | ${of("settleMs")} | ${of("domNodes")} | ${of("idleFrames")} |`,
      );
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
