// What the browser suites read off a page, read the same way in every suite.
import { expect } from "vitest";
import type { Page } from "playwright-core";
import type { TestWindow } from "./testWindow";

/** Polls for up to `timeout` ms (15 s unless told): joins, WebRTC and the server's events take their time. */
export const eventually = <T>(read: () => T | Promise<T>, timeout = 15000) => expect.poll(read, { timeout });

/** Every toast the page has shown, in order (recorded by the page set-up of `browser.ts`). */
export const toasts = (page: Page) => page.evaluate(() => (window as unknown as TestWindow).__toasts as string[]);

/** The names on the voice room's tiles, in order. */
export const tileNames = (page: Page) => page.locator(".participant-name").allTextContents();
