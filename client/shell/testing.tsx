// The whole application mounted on fakes for the feature view tests, and the DOM steps they share.
import { render } from "preact";
import { act } from "preact/test-utils";
import type { Socket } from "socket.io-client";
import { vi } from "vitest";
import { createApp, type AppOptions } from "../foundation/controller";
import { createHost, type Bridge } from "../foundation/host";
import { memoryStore } from "../foundation/storage";
import { fakeFetch, type FakeAnswer } from "../foundation/testing";
import { createRoomsFeature } from "../vede/roomsFeature";
import { FakeAudioContext, FakeRoom, fakeMedia } from "../voice/testing/fakes";
import { App } from "./App";

/** A known club server and a stored token: the start sequence signs in through `/auth/me`. */
export const KEYS = { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880", vede_token: "tok" };
export const API = KEYS.serverUrl + "/api";
export const ME = { guest: { id: 7, nickname: "Аня" }, vede: { id: 1, name: "Клуб" } };

export interface MountOptions extends Pick<AppOptions, "features" | "connect" | "win"> {
  /** Answers first; unanswered, `/auth/me` signs in as `ME` and every other request gets 404. */
  route?: (url: string, method: string) => FakeAnswer | undefined;
  /** The stored values; `KEYS` when not given. */
  keys?: Record<string, string>;
  /** The host's bridge; none = a plain browser. */
  bridge?: Bridge;
}

/** A realtime socket that never connects. */
const idleSocket = () => ({ on() {}, emit() {}, disconnect() {}, connected: false }) as unknown as Socket;

/** Creates the application on loopback fakes and renders it into a fresh element of the body. */
export function mountApp(options: MountOptions = {}) {
  const { fetch, sent } = fakeFetch((url, method) => {
    const routed = options.route?.(url, method);
    if (routed) return routed;
    return url.endsWith("/auth/me") ? { body: ME } : { status: 404, body: {} };
  });
  const app = createApp({
    store: memoryStore(options.keys ?? KEYS),
    host: createHost(() => options.bridge),
    fetch,
    connect: options.connect ?? idleSocket,
    win: options.win,
    sendBeacon: () => true,
    prefixes: [],
    localAddress: "127.0.0.5",
    makeAudioContext: () => new FakeAudioContext({}) as unknown as AudioContext,
    features: options.features,
  });
  const root = document.createElement("div");
  document.body.appendChild(root);
  act(() => render(<App app={app} />, root));
  return { app, root, sent };
}

/** The rooms feature on a fake LiveKit room, microphone and tone player. */
export const fakeRoomsFeature = (createRoom: () => FakeRoom = () => new FakeRoom(), media = fakeMedia()) =>
  createRoomsFeature({ storage: memoryStore(), voice: { createRoom, media, playTone: () => undefined } });

/** Runs what is due now: settled promises and zero-delay timers. */
export const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
export const text = (root: Element, selector: string) => root.querySelector(selector)?.textContent ?? null;
export const texts = (root: Element, selector: string) =>
  [...root.querySelectorAll(selector)].map((e) => e.textContent);
export const click = (element: Element | null) => act(() => void (element as HTMLElement).click());
/** Types into a field or moves a slider: the new value, then its input event. */
export const type = (field: Element | null, value: string) =>
  act(() => {
    (field as HTMLInputElement).value = value;
    field!.dispatchEvent(new Event("input", { bubbles: true }));
  });
