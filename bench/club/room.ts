// The room part: one room of N with the listener muted and the others joining from the member list, measured
// with everyone muted and with every other player speaking.
import type { Browser, Page } from "playwright-core";
import { signedIn, startMediaServer, startVoiceClubServer, type MediaServerKind } from "../../client/e2e/voiceServers";
import { Display, Profile, sleep } from "../../tests/host-e2e/lib/host.mjs";
import { emptyFigures, joinFigures, key, roomFigures } from "./figures";
import { floorListener, programListener, type Listener } from "./listeners";
import { measureRoom } from "./measure";
import { tiles } from "./probes";
import {
  CLUB,
  CLUB_NAME,
  LISTENER,
  SETTLE_MS,
  SLOW,
  WINDOWS,
  log,
  type Engine,
  type ListenerKind,
  type SoundServer,
} from "./settings";

/**
 * One room of `n` on one media server: the listener (the program or the floor) is muted, the others join
 * from the member list. The join figures are the program's: the floor draws no tiles.
 */
export async function roomRun(
  kind: MediaServerKind,
  engine: Engine,
  listenerKind: ListenerKind,
  n: number,
  browser: Browser,
  sites: { client: string; floor: string },
  display: Display,
  game: string,
  sound: SoundServer,
) {
  const media = await startMediaServer(CLUB, 7880, kind);
  const club = await startVoiceClubServer(CLUB, CLUB_NAME, [], kind);
  const profile = await Profile.create();
  let listener: Listener | undefined;
  const pages: Page[] = [];
  const variant = listenerKind === "floor" ? `${engine} floor` : engine;
  try {
    listener =
      listenerKind === "floor"
        ? await floorListener(display, profile, engine, sound, sites.floor)
        : await programListener(display, profile, engine, sound);
    const { host, count } = listener;
    await display.focus(game);

    const names = Array.from({ length: n - 1 }, (_, i) => `Игрок ${i + 1}`);
    const join = async (page: Page) => {
      const listed = page.locator(".members-section .member-item", { hasText: LISTENER });
      await listed.hover();
      await listed.locator(".member-join-btn").click();
    };
    const label = `${kind} Qt ${variant} N=${n}`;
    log(`${label}: the listener is in its room; ${names.length} players sign in`);
    for (const name of names) pages.push(await signedIn(browser, sites.client, CLUB, name));
    // All but the last join first; each mutes at once.
    for (const page of pages.slice(0, -1)) {
      await join(page);
      await page.locator(".participant").nth(1).waitFor(SLOW);
      await page.locator(".voice-btn.mute").click();
    }
    await host.waitUntil(`${count} === ${n - 1}`, SLOW);

    // The N-th join: when the program shows N tiles, against the click and against his own connection.
    // Kept in the page, not answered (an answered promise would be awaited here).
    const timed = listenerKind === "program";
    if (timed)
      await host.evaluate(`void (window.__nthTile = new Promise((resolve) => {
      const check = () => ${tiles} === ${n} && (resolve(Date.now()), observer.disconnect());
      const observer = new MutationObserver(check);
      observer.observe(document.body, { childList: true, subtree: true });
    }))`);
    const last = pages[pages.length - 1];
    const clickedAt = Date.now();
    await join(last);
    await last.locator(".participant").nth(1).waitFor(SLOW);
    const connectedAt: number = await last.evaluate(() => performance.timeOrigin + performance.now());
    const joins = joinFigures.get(key(kind, variant, n)) ?? { click: [], connected: [] };
    if (timed) {
      const nthTileAt: number = await host.evaluate(`window.__nthTile`);
      joins.click.push(nthTileAt - clickedAt);
      joins.connected.push(nthTileAt - connectedAt);
      joinFigures.set(key(kind, variant, n), joins);
    }
    await host.waitUntil(`${count} === ${n}`, SLOW);
    await last.locator(".voice-btn.mute").click();
    const identities: Record<string, string> = await host.evaluate(listener.identities);

    log(`${label}: all ${n} in the room`);
    // (a) everyone muted
    await sleep(SETTLE_MS);
    const muted = roomFigures.get(key(kind, variant, n, "muted")) ?? emptyFigures();
    await measureRoom(muted, host, media, sound, [], identities);
    roomFigures.set(key(kind, variant, n, "muted"), muted);

    // (b) every other player speaking
    const speakers = names.filter((_, i) => i % 2 === 0);
    for (const [i, page] of pages.entries()) if (i % 2 === 0) await page.locator(".voice-btn.mute").click();
    await sleep(SETTLE_MS);
    const speaking = roomFigures.get(key(kind, variant, n, "speaking")) ?? emptyFigures();
    await measureRoom(speaking, host, media, sound, speakers, identities);
    roomFigures.set(key(kind, variant, n, "speaking"), speaking);
    console.error(
      `${label}: join ${timed ? `${joins.click.at(-1)} ms from the click` : "untimed"}; ` +
        `muted ${muted.cpu.slice(-WINDOWS).map((c) => c.toFixed(1))} %, ` +
        `speaking ${speaking.cpu.slice(-WINDOWS).map((c) => c.toFixed(1))} %, heard ${speaking.heard.at(-1)}`,
    );
  } finally {
    await Promise.all(pages.map((page) => page.context().close()));
    await listener?.stop();
    await profile.remove();
    await club.stop();
    await media.stop();
  }
}
