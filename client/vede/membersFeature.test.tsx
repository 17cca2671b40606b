import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { Socket } from "socket.io-client";
import { createApp } from "../foundation/controller";
import { createHost } from "../foundation/host";
import { memoryStore } from "../foundation/storage";
import { fakeFetch } from "../foundation/testing";
import { App } from "../shell/App";
import { FakeAudioContext, FakeRoom, fakeMedia } from "../voice/testing/fakes";
import { createMembersFeature, type MembersFeature } from "./membersFeature";
import { createRoomsFeature } from "./roomsFeature";

const KEYS = { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880", vede_token: "tok" };
const MEMBERS = [
  { id: 7, nickname: "Аня", status: "online" },
  { id: 8, nickname: "боб", status: "dnd", pcNumber: "ПК 3" },
];

function mount(members: unknown[] = MEMBERS) {
  const { fetch, sent } = fakeFetch((url) => {
    if (url.endsWith("/auth/me")) return { body: { guest: { id: 7, nickname: "Аня" }, vede: { id: 1, name: "Клуб" } } };
    if (url.endsWith("/clubs/members")) return { body: { members } };
    if (url.endsWith("/livekit/token")) return { body: { token: "lk-token" } };
    return { status: 404, body: {} };
  });
  const app = createApp({
    store: memoryStore(KEYS),
    host: createHost(() => undefined),
    fetch,
    connect: () => ({ on() {}, emit() {}, disconnect() {}, connected: false }) as unknown as Socket,
    sendBeacon: () => true,
    prefixes: [],
    localAddress: "127.0.0.5",
    makeAudioContext: () => new FakeAudioContext({}) as unknown as AudioContext,
    features: [
      createRoomsFeature({ storage: memoryStore(), voice: { createRoom: () => new FakeRoom(), media: fakeMedia(), playTone: () => undefined } }),
      createMembersFeature(),
    ],
  });
  const root = document.createElement("div");
  document.body.appendChild(root);
  act(() => render(<App app={app} />, root));
  const feature = app.features.find((entry) => entry.slot === "members") as MembersFeature;
  return { app, root, sent, feature };
}

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const texts = (root: Element, selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const section = (root: Element) => root.querySelector(".members-section")!;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("the member section", () => {
  it("lists the other members with avatar letter, status dot and PC label, and folds", async () => {
    const { root, app } = mount();
    await flush();
    const members = section(root);
    expect(members.querySelector(".sidebar-section-title")!.textContent).toBe("Участники клуба (1)");
    expect(texts(members, ".member-name")).toEqual(["боб"]);
    expect(texts(members, ".member-avatar")).toEqual(["Б"]);
    expect(texts(members, ".member-pc")).toEqual(["ПК 3"]);
    expect(members.querySelector<HTMLElement>(".member-status-dot")!.style.background).toBe("var(--red)");
    await act(() => members.querySelector<HTMLElement>(".sidebar-section-title")!.click());
    expect(members.querySelector(".member-item")).toBeNull();
    app.dispose();
  });

  it("says so when nobody else is online", async () => {
    const { root, app } = mount([MEMBERS[0]]);
    await flush();
    expect(section(root).querySelector(".sidebar-section-title")!.textContent).toBe("Участники клуба (0)");
    expect(section(root).querySelector(".member-empty")!.textContent).toBe("Нет других участников онлайн");
    app.dispose();
  });

  it("joins a member's room from the join button and from the context menu", async () => {
    const { root, sent, app } = mount();
    await flush();
    await act(() => section(root).querySelector<HTMLElement>(".member-join-btn")!.click());
    await flush();
    expect(sent.filter((s) => s.url.endsWith("/livekit/token")).map((s) => s.body)).toEqual([{ room: "vede-room-8" }]);
    expect(root.querySelector(".toast")!.textContent).toBe("Подключился к комнате боб");
    expect(root.querySelector(".room-title")!.textContent).toBe("боб");

    const member = section(root).querySelector(".member-item")!;
    await act(() => void member.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 })));
    expect(texts(root, ".context-menu-item")).toEqual(["Присоединиться"]);
    app.dispose();
  });

  it("follows the member events and empties on sign-out", async () => {
    const { root, app, feature } = mount();
    await flush();
    await act(() => feature.realtime!.onVedeMemberStatus!({ guestId: 9, nickname: "Вика", status: "idle", isOnline: true }));
    expect(texts(section(root), ".member-name")).toEqual(["боб", "Вика"]);
    await act(() => feature.realtime!.onVedeMembersSnapshot!({ members: [{ id: 9, nickname: "Вика", status: "idle" }] }));
    expect(texts(section(root), ".member-name")).toEqual(["Вика"]);
    await act(() => app.session.logout());
    await flush();
    expect(feature.memberList.members).toEqual([]);
    app.dispose();
  });
});
