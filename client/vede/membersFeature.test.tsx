import { describe, expect, it } from "vitest";
import { act } from "preact/test-utils";
import { quietFakeTimersEachTest } from "../foundation/testing";
import { fakeRoomsFeature, flush, mountApp, texts } from "../shell/testing";
import { OVERSCAN_ROWS, UNMEASURED_ROWS } from "../shell/ui/listWindow";
import { createMembersFeature, type MembersFeature } from "./membersFeature";

const MEMBERS = [
  { id: 7, nickname: "Аня", status: "online" },
  { id: 8, nickname: "боб", status: "dnd", pcNumber: "ПК 3" },
];

function mount(members: unknown[] = MEMBERS) {
  const { app, root, sent } = mountApp({
    route: (url) => {
      if (url.endsWith("/clubs/members")) return { body: { members } };
      if (url.endsWith("/livekit/token")) return { body: { token: "lk-token" } };
      return undefined;
    },
    features: [fakeRoomsFeature(), createMembersFeature()],
  });
  const feature = app.features.find((entry) => entry.slot === "members") as MembersFeature;
  return { app, root, sent, feature };
}

const section = (root: Element) => root.querySelector(".members-section")!;

quietFakeTimersEachTest();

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

  it("an avatar shows a whole first character; a status the client does not know, even an inherited name, is a green dot", async () => {
    const { root, app } = mount([
      { id: 9, nickname: "😀 Макс", status: "constructor" },
      { id: 10, nickname: "🇷🇺 Иван", status: "__proto__" },
      { id: 11, nickname: "вика", status: "toString" },
    ]);
    await flush();
    const members = section(root);
    expect(texts(members, ".member-avatar")).toEqual(["😀", "🇷🇺", "В"]);
    expect([...members.querySelectorAll<HTMLElement>(".member-status-dot")].map((dot) => dot.style.background)).toEqual(
      ["var(--green)", "var(--green)", "var(--green)"],
    );
    app.dispose();
  });

  it("names that would turn, hide or pass for another are isolated and show what they hold", async () => {
    const { root, app } = mount([
      { id: 9, nickname: "\u202Eнилв", pcNumber: "ПК\u200B1" },
      { id: 10, nickname: "Аня\u200B" },
      { id: 11, nickname: "\u3164" },
      { id: 12, nickname: "שלום", pcNumber: "x".repeat(500) },
    ]);
    await flush();
    const members = section(root);
    expect(texts(members, ".member-name")).toEqual(["\uFFFDнилв", "Аня\uFFFD", "\uFFFD", "שלום"]);
    expect(members.querySelectorAll(".member-name > bdi")).toHaveLength(4);
    expect(texts(members, ".member-pc")).toEqual(["ПК\uFFFD1", "x".repeat(63) + "…"]);
    expect([...members.querySelectorAll(".member-main")].map((item) => item.getAttribute("title"))).toEqual([
      "\uFFFDнилв",
      "Аня\uFFFD",
      "\uFFFD",
      "\u2068שלום\u2069",
    ]);
    expect(texts(members, ".member-avatar")).toEqual(["\uFFFD", "А", "\uFFFD", "ש"]);
    app.dispose();
  });

  it("while the realtime channel is down every member's presence is unknown, and known again after", async () => {
    const { root, app } = mount();
    await flush();
    const dot = () => section(root).querySelector<HTMLElement>(".member-status-dot")!;
    await act(() => app.shared.set({ channelLost: true }));
    expect([dot().className, dot().style.background, dot().title]).toEqual([
      "member-status-dot unknown",
      "",
      "Статус неизвестен: нет связи с сервером",
    ]);
    await act(() => app.shared.set({ channelLost: false }));
    expect([dot().className, dot().style.background, dot().title]).toEqual([
      "member-status-dot",
      "var(--red)",
      "Не беспокоить",
    ]);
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
    await act(
      () =>
        void member.dispatchEvent(
          new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 }),
        ),
    );
    expect(texts(root, ".context-menu-item")).toEqual(["Присоединиться"]);
    app.dispose();
  });

  it("says each member's status in words beside the dot's colour", async () => {
    const { root, app } = mount([
      { id: 1, nickname: "а", status: "online" },
      { id: 2, nickname: "б", status: "idle" },
      { id: 3, nickname: "в", status: "dnd" },
      { id: 4, nickname: "г", status: "offline" },
      { id: 5, nickname: "д", status: "constructor" },
    ]);
    await flush();
    const words = ["В сети", "Отошел", "Не беспокоить", "Не в сети", "В сети"];
    expect(texts(section(root), ".member-main .visually-hidden")).toEqual(words);
    expect([...section(root).querySelectorAll(".member-status-dot")].map((dot) => dot.getAttribute("title"))).toEqual(
      words,
    );
    app.dispose();
  });

  it.each([
    ["a press on the member", (main: HTMLElement) => main.click()],
    [
      "the Menu key",
      (main: HTMLElement) =>
        main.dispatchEvent(new KeyboardEvent("keydown", { key: "ContextMenu", bubbles: true, cancelable: true })),
    ],
    [
      "Shift+F10",
      (main: HTMLElement) =>
        main.dispatchEvent(
          new KeyboardEvent("keydown", { key: "F10", shiftKey: true, bubbles: true, cancelable: true }),
        ),
    ],
  ])("%s opens the member's menu, which has the focus", async (_how, open) => {
    const { root, app } = mount();
    await flush();
    const main = section(root).querySelector<HTMLElement>(".member-main")!;
    main.focus();
    await act(() => void open(main));
    expect(texts(root, ".context-menu [role=menuitem]")).toEqual(["Присоединиться"]);
    expect(document.activeElement?.textContent).toBe("Присоединиться");
    app.dispose();
  });

  it("a club of 10,000 draws only the rows in sight of the section, and follows its scrolling", async () => {
    const club = Array.from({ length: 10_000 }, (_, i) => ({ id: 100 + i, nickname: `Игрок ${i + 1}` }));
    const { root, app } = mount(club);
    await flush();
    const members = section(root);
    expect(members.querySelector(".sidebar-section-title")!.textContent).toBe("Участники клуба (10000)");
    // Not laid out (as here, without layout): the first rows only.
    expect(members.querySelectorAll(".member-item")).toHaveLength(UNMEASURED_ROWS);
    // Laid out: a section 460 px high, its list 40 px below its top, scrolled to the 5,000th member.
    const list = members.querySelector<HTMLElement>(".member-list")!;
    Object.defineProperty(members, "clientHeight", { value: 460 });
    members.scrollTop = 40 + 4999 * 46;
    list.getBoundingClientRect = () => ({ top: 40 - members.scrollTop }) as DOMRect;
    await act(() => void members.dispatchEvent(new Event("scroll")));
    await flush();
    const names = texts(members, ".member-name");
    expect(names[0]).toBe(`Игрок ${5000 - OVERSCAN_ROWS}`);
    expect(names).toContain("Игрок 5010");
    expect(names.length).toBeLessThan(30);
    const rows = [...members.querySelectorAll(".member-item")];
    expect([rows[0].getAttribute("aria-posinset"), rows[0].getAttribute("aria-setsize")]).toEqual([
      String(5000 - OVERSCAN_ROWS),
      "10000",
    ]);
    // The list keeps the height of every row, and the rows before the window make room above it.
    expect([list.style.height, list.style.paddingTop]).toEqual([
      `${10_000 * 46 - 2}px`,
      `${(4999 - OVERSCAN_ROWS) * 46}px`,
    ]);
    app.dispose();
  });

  it("follows the member events and empties on sign-out", async () => {
    const { root, app, feature } = mount();
    await flush();
    await act(() =>
      feature.realtime!.onVedeMemberStatus!({ guestId: 9, nickname: "Вика", status: "idle", isOnline: true }),
    );
    await flush();
    expect(texts(section(root), ".member-name")).toEqual(["боб", "Вика"]);
    await act(() =>
      feature.realtime!.onVedeMembersSnapshot!({ members: [{ id: 9, nickname: "Вика", status: "idle" }] }),
    );
    await flush();
    expect(texts(section(root), ".member-name")).toEqual(["Вика"]);
    await act(() => app.session.logout());
    await flush();
    expect(feature.memberList.members).toEqual([]);
    app.dispose();
  });
});
