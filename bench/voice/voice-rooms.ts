// Voice-room benchmarks in Chromium against the development servers on loopback:
//  1. join time: click on "Моя комната" until the own tile shows (status connected), median of 20,
//     beside the median of a bare token request in the same page as the reference;
//  2. leaks: 200 join/leave cycles with a second participant present; JS heap after GC, audio
//     elements and live audio contexts before and after.
// Run from client/ after `npm run build`:  npx vite-node ../bench/voice/voice-rooms.ts
import type { Page } from "playwright-core";
import { startStaticServer } from "../../client/e2e/servers";
import { launchVoiceBrowser, signedIn, startMediaServer, startVoiceClubServer } from "../../client/e2e/voiceServers";

const CLUB = "127.0.2.50";
const STATIC = "127.0.2.201";
const JOINS = 20;
const CYCLES = Number(process.env.CYCLES ?? 200);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** Counts audio contexts that were created and not closed; installed before any page script. */
function countAudioContexts() {
  const w = window as any;
  w.__liveContexts = 0;
  const Original = window.AudioContext;
  w.AudioContext = class extends Original {
    constructor(options?: AudioContextOptions) {
      super(options);
      w.__liveContexts += 1;
      const close = this.close.bind(this);
      let closed = false;
      this.close = () => {
        if (!closed) w.__liveContexts -= 1;
        closed = true;
        return close();
      };
    }
  };
}

async function joinOnce(page: Page, entry: string): Promise<number> {
  return page.evaluate(async (selector) => {
    const item = [...document.querySelectorAll<HTMLElement>(".room-item")].find((e) => e.matches(selector))!;
    const start = performance.now();
    const shown = new Promise<void>((resolve) => {
      const check = () => {
        if (document.querySelector(".participant-name")?.textContent?.endsWith("(ты)")) {
          observer.disconnect();
          resolve();
        }
      };
      const observer = new MutationObserver(check);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    item.click();
    await shown;
    return performance.now() - start;
  }, entry);
}

async function leave(page: Page) {
  await page.locator(".voice-btn.disconnect").click();
  await page.locator(".room-empty").waitFor();
}

async function snapshot(page: Page) {
  return page.evaluate(() => {
    (window as any).gc?.();
    return {
      heapMB: ((performance as any).memory.usedJSHeapSize as number) / 1048576,
      audioElements: document.querySelectorAll("audio").length,
      liveAudioContexts: (window as any).__liveContexts as number,
    };
  });
}

async function main() {
  const site = await startStaticServer(STATIC);
  const media = await startMediaServer(CLUB);
  const club = await startVoiceClubServer(CLUB, "Клуб Замер");
  const browser = await launchVoiceBrowser(["--js-flags=--expose-gc", "--enable-precise-memory-info"]);
  try {
    const anna = await signedIn(browser, site.url, CLUB, "Аня");
    await anna.context().addInitScript(countAudioContexts);
    await anna.reload();
    await anna.locator(".header-username", { hasText: "Аня" }).waitFor();

    // 1. Join time of the own room, with a bare token request as the reference.
    const joins: number[] = [];
    const tokens: number[] = [];
    for (let i = 0; i < JOINS; i += 1) {
      joins.push(await joinOnce(anna, ".own-room"));
      await leave(anna);
      tokens.push(
        await anna.evaluate(async (url) => {
          const start = performance.now();
          await fetch(url + "/api/livekit/token", {
            method: "POST",
            headers: { Authorization: "Bearer " + localStorage.getItem("vede_token"), "Content-Type": "application/json" },
            body: JSON.stringify({ room: "vede-room-bench" }),
          }).then((r) => r.text());
          return performance.now() - start;
        }, `http://${CLUB}:3003`),
      );
    }
    const joinMedian = median(joins);
    const tokenMedian = median(tokens);
    console.log(`join time: median ${joinMedian.toFixed(0)} ms of ${JOINS} (min ${Math.min(...joins).toFixed(0)}, max ${Math.max(...joins).toFixed(0)})`);
    console.log(`reference, one token request: median ${tokenMedian.toFixed(1)} ms; ratio ${(joinMedian / tokenMedian).toFixed(1)}`);

    // 2. Leaks: a private room with Боря inside; Аня joins and leaves it again and again.
    const boris = await signedIn(browser, site.url, CLUB, "Боря");
    await anna.locator(".room-add-btn").click();
    await anna.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
    const entry = anna.locator(".room-item", { hasText: "Код:" });
    await entry.waitFor();
    const code = (await entry.locator(".room-item-count").textContent())!.match(/Код: ([A-Z0-9]{6})/)![1];
    await boris.locator(".room-add-btn").click();
    await boris.getByRole("menuitem", { name: "Войти по коду" }).click();
    await boris.locator(".room-code-input").fill(code);
    await boris.getByRole("button", { name: "Войти", exact: true }).click();
    await boris.locator(".participant-name", { hasText: "(ты)" }).waitFor();

    const cycle = async () => {
      await joinOnce(anna, ".room-item:not(.own-room)");
      await anna.locator("audio[id^='audio-']").waitFor({ state: "attached" });
      await leave(anna);
    };
    await cycle();
    const before = await snapshot(anna);
    for (let i = 0; i < CYCLES; i += 1) await cycle();
    await anna.waitForTimeout(2000);
    const after = await snapshot(anna);
    console.log(`leaks after ${CYCLES} join/leave cycles:`);
    console.log(`  JS heap ${before.heapMB.toFixed(1)} MB -> ${after.heapMB.toFixed(1)} MB (ratio ${(after.heapMB / before.heapMB).toFixed(2)})`);
    console.log(`  audio elements ${before.audioElements} -> ${after.audioElements}`);
    console.log(`  live audio contexts ${before.liveAudioContexts} -> ${after.liveAudioContexts}`);
  } finally {
    await browser.close();
    await club.stop();
    await media.stop();
    await site.stop();
  }
}

await main();
