// A private room made and entered as players do, through the sidebar's "+" menu.
import type { Page } from "playwright-core";

/** Opens a new private room on `owner`'s page; everyone in `guests` joins it by its code, which it answers. */
export async function privateRoom(owner: Page, guests: Page[] = []): Promise<string> {
  await owner.locator(".room-add-btn").click();
  await owner.getByRole("menuitem", { name: "Создать приватную комнату" }).click();
  const created = owner.locator(".room-item", { hasText: "Код:" });
  await created.waitFor();
  const code = (await created.locator(".room-item-count").textContent())!.match(/Код: ([A-Z0-9]{6})/)![1];
  await created.click();
  for (const guest of guests) await joinByCode(guest, code);
  return code;
}

/** Joins the private room of `code`, and waits until its own tile shows. */
export async function joinByCode(page: Page, code: string): Promise<void> {
  await page.locator(".room-add-btn").click();
  await page.getByRole("menuitem", { name: "Войти по коду" }).click();
  await page.locator(".room-code-input").fill(code);
  await page.getByRole("button", { name: "Войти", exact: true }).click();
  await page.locator(".participant-name", { hasText: "(ты)" }).waitFor();
}

/** Leaves the voice room, and waits until its tiles are gone. */
export async function leaveRoom(page: Page): Promise<void> {
  await page.locator(".voice-btn.disconnect").click();
  await page.locator(".participant").first().waitFor({ state: "detached" });
}

/** Enters the private room of `code` again: from the list where it stays, else by its code. */
export async function enterAgain(page: Page, code: string): Promise<void> {
  const listed = page.locator(".room-item", { hasText: "Код:" });
  if (await listed.count()) await listed.first().click();
  else await joinByCode(page, code);
  await page.locator(".participant-name", { hasText: "(ты)" }).waitFor();
}

/** Leaves the room and enters it again: every element anew. */
export async function rejoin(page: Page, code: string): Promise<void> {
  await leaveRoom(page);
  await enterAgain(page, code);
}
