// What a player does in the program, as the benchmark drives it through the debugging port: the settings
// dialog, the room, the looking-for-group board's posts.
import type { Host } from "../../tests/host-e2e/lib/host.mjs";
import { clubApi } from "../lib/club-api";
import { click } from "../lib/page";
import { AUTHOR, CLUB, SLOW } from "./settings";

/** Runs `action` in the open settings dialog, then closes it (its microphone check ends with it). */
export async function inSettings(host: Host, action: string) {
  await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
  await host.waitUntil(`document.querySelector(".modal") !== null`);
  await host.evaluate(action);
  await host.evaluate(click(".modal-overlay"));
  await host.waitUntil(`document.querySelector(".modal") === null`);
}

/** Chooses the microphone mode in the settings dialog ("voice" or "ptt"), as a player would. */
export const chooseMode = (host: Host, mode: "voice" | "ptt") =>
  inSettings(
    host,
    `(() => {
      const select = document.querySelector(".mode-select");
      select.value = ${JSON.stringify(mode)};
      select.dispatchEvent(new Event("change", { bubbles: true }));
    })()`,
  );

/** Leaves the room and joins it again: capture settings apply at a new connection. */
export async function rejoin(host: Host) {
  await host.evaluate(click(".voice-btn.disconnect"));
  await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
  await host.evaluate(click(".room-connect-btn"));
  await host.waitUntil(`document.querySelectorAll(".participant").length === 2`, SLOW);
}

/** Signs guests in over HTTP and has each write one looking-for-group post. */
export async function writePosts(count: number) {
  const post = (path: string, body: object, token?: string) => clubApi(CLUB, path, body, token);
  for (let i = 1; i <= count; i++) {
    const { token } = await post("/auth/login", { nickname: `${AUTHOR} ${i}` });
    await post("/lfg", { game: "CS2", map: "Mirage", team_size: 5, description: `Пост ${i}` }, token);
  }
}

/** The sound tab's "Показывать значок, пока микрофон выключен", switched as a player would. */
export async function showMutedBadge(host: Host, on: boolean) {
  const toggle = ".toggle[aria-label='Показывать значок, пока микрофон выключен']";
  await host.evaluate(click(".header-btn[data-tooltip='Настройки']"));
  await host.waitUntil(`document.querySelector(${JSON.stringify(toggle)}) !== null`);
  await host.evaluate(`document.querySelector(${JSON.stringify(toggle)}).classList.contains("active") !== ${on} &&
    document.querySelector(${JSON.stringify(toggle)}).click()`);
  await host.evaluate(click(".modal-overlay"));
  await host.waitUntil(`document.querySelector(".modal") === null`);
}
