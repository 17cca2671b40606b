import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Reply } from "../foundation/api/http";
import { deliver } from "../foundation/api/realtimeEvents";
import { realTimers } from "../foundation/timers";
import { MEMBER_RELOAD_INTERVAL_MS, MemberList, type MemberListSession } from "./memberList";

const answer = (data: Record<string, unknown>, status = 200): Reply => ({
  kind: "answer",
  ok: status < 300,
  status,
  data,
});
const SIGNED_IN: MemberListSession = { token: "tok", guestId: 7, clubId: 1 };

function setup(reply: () => Reply | Promise<Reply> = () => answer({ members: [] })) {
  const requests: string[] = [];
  const logged: unknown[][] = [];
  const list = new MemberList({
    loadMembers: async (token) => {
      requests.push(token);
      return reply();
    },
    timers: realTimers,
    logError: (...args) => logged.push(args),
  });
  return { list, requests, logged };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const names = (list: MemberList) => list.members.map((member) => member.username);

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("following the sign-in", () => {
  it.each([
    ["no token", { ...SIGNED_IN, token: null }],
    ["no guest", { ...SIGNED_IN, guestId: null }],
    ["no club", { ...SIGNED_IN, clubId: null }],
  ])("with %s the list is emptied and nothing is loaded", async (_, session) => {
    const { list, requests } = setup(() => answer({ members: [{ id: 8, nickname: "Боб" }] }));
    list.setSession(SIGNED_IN);
    await flush();
    expect(names(list)).toEqual(["Боб"]);
    list.setSession(session);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS * 2);
    expect(names(list)).toEqual([]);
    expect(requests).toHaveLength(1);
  });

  it("loads at once and then every 30 s, restarting the period on a change of club", async () => {
    const { list, requests } = setup();
    list.setSession(SIGNED_IN);
    expect(requests).toEqual(["tok"]);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS - 1);
    expect(requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toHaveLength(2);
    list.setSession(SIGNED_IN);
    list.setSession({ ...SIGNED_IN, guestId: "7" });
    expect(requests).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS / 2);
    list.setSession({ ...SIGNED_IN, clubId: 2 });
    expect(requests).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS - 1);
    expect(requests).toHaveLength(3);
    list.dispose();
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS * 3);
    expect(requests).toHaveLength(3);
  });

  it("a load still waiting for a hung server makes the next turns skip; a new session loads at once", async () => {
    const { list, requests } = setup(() => new Promise<Reply>(() => undefined));
    list.setSession(SIGNED_IN);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS * 3);
    expect(requests).toEqual(["tok"]);
    list.setSession({ ...SIGNED_IN, token: "tok2" });
    expect(requests).toEqual(["tok", "tok2"]);
  });

  it("drops an answer that arrives after the player signed out", async () => {
    let release: (reply: Reply) => void = () => {};
    const { list } = setup(() => new Promise<Reply>((resolve) => (release = resolve)));
    list.setSession(SIGNED_IN);
    list.setSession({ token: null, guestId: null, clubId: null });
    release(answer({ members: [{ id: 8, nickname: "Боб" }] }));
    await flush();
    expect(list.members).toEqual([]);
  });
});

describe("loading", () => {
  it("lists the members without the own guest, named by nickname, keeping the server's other fields", async () => {
    const { list } = setup(() =>
      answer({
        members: [
          { id: 8, nickname: "Боб", status: "dnd", pcNumber: "ПК 3", level: 4 },
          { id: "7", nickname: "Аня", status: "online" },
          { id: 9, nickname: "Вика" },
        ],
      }),
    );
    list.setSession(SIGNED_IN);
    await flush();
    expect(list.members).toEqual([
      { id: 8, nickname: "Боб", username: "Боб", status: "dnd", pcNumber: "ПК 3", level: 4 },
      { id: 9, nickname: "Вика", username: "Вика", status: "online" },
    ]);
  });

  it.each([
    ["a refusal", () => answer({ error: "нет" }, 403), false],
    ["a network failure", (): Reply => ({ kind: "network", error: new Error("down") }), true],
  ])("%s leaves the list alone", async (_, failure, logs) => {
    let reply = () => answer({ members: [{ id: 8, nickname: "Боб" }] });
    const { list, logged } = setup(() => reply());
    list.setSession(SIGNED_IN);
    await flush();
    reply = failure;
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS);
    expect(names(list)).toEqual(["Боб"]);
    expect(logged.map(([message]) => message)).toEqual(logs ? ["[Vede] Error fetching members:"] : []);
  });

  it("lists only the members it can name and show, without throwing at the others", async () => {
    const { list } = setup(() =>
      answer({
        members: [
          { id: 8, nickname: JSON.parse('{"toString": 1, "valueOf": 1}'), pcNumber: ["ПК"] },
          { nickname: "без id" },
          { id: { n: 9 }, nickname: "Вика" },
          "Гоша",
          { id: 10, nickname: "Дана" },
        ],
      }),
    );
    list.setSession(SIGNED_IN);
    await flush();
    expect(list.members).toEqual([
      { id: 8, nickname: "", username: "", status: "online" },
      { id: 10, nickname: "Дана", username: "Дана", status: "online" },
    ]);
  });

  it("an answer without members empties the list", async () => {
    let reply = () => answer({ members: [{ id: 8, nickname: "Боб" }] });
    const { list } = setup(() => reply());
    list.setSession(SIGNED_IN);
    await flush();
    reply = () => answer({});
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS);
    expect(list.members).toEqual([]);
  });
});

describe("realtime updates", () => {
  async function listed() {
    const context = setup(() =>
      answer({
        members: [
          { id: 8, nickname: "Боб", status: "idle", pcNumber: "ПК 3" },
          { id: 9, nickname: "Вика" },
        ],
      }),
    );
    context.list.setSession(SIGNED_IN);
    await flush();
    return context;
  }

  it("a snapshot replaces the list with bare records until the next load brings the PC labels back", async () => {
    const { list } = await listed();
    list.handleSnapshot({
      members: [
        { id: 7, nickname: "Аня", status: "online" },
        { id: 8, nickname: "Боб", status: "dnd" },
        { id: 10, nickname: "Гоша" },
      ],
    });
    expect(list.members).toEqual([
      { id: 8, username: "Боб", status: "dnd" },
      { id: 10, username: "Гоша", status: "online" },
    ]);
    await vi.advanceTimersByTimeAsync(MEMBER_RELOAD_INTERVAL_MS);
    expect(list.members[0]).toMatchObject({ id: 8, pcNumber: "ПК 3" });
  });

  it("changes heard while a load is on its way stay on top of its older answer", async () => {
    let release: (reply: Reply) => void = () => {};
    const { list } = setup(() => new Promise<Reply>((resolve) => (release = resolve)));
    list.setSession(SIGNED_IN);
    list.handleMemberStatus({ guestId: 10, nickname: "Гоша", status: "online", isOnline: true });
    list.handleMemberStatus({ guestId: 9, nickname: "Вика", isOnline: false });
    release(
      answer({
        members: [
          { id: 8, nickname: "Боб", pcNumber: "ПК 3" },
          { id: 9, nickname: "Вика" },
        ],
      }),
    );
    await flush();
    expect(list.members.map((member) => [member.username, member.pcNumber])).toEqual([
      ["Боб", "ПК 3"],
      ["Гоша", undefined],
    ]);
  });

  it("a snapshot without a member list changes nothing", async () => {
    const { list } = await listed();
    deliver("onVedeMembersSnapshot", { members: "nobody" }, [
      { onVedeMembersSnapshot: (snapshot) => list.handleSnapshot(snapshot) },
    ]);
    expect(names(list)).toEqual(["Боб", "Вика"]);
  });

  it.each([
    [
      "updates a listed member",
      { guestId: 8, nickname: "Боб", status: "dnd", isOnline: true },
      [
        ["Боб", "dnd", "ПК 3"],
        ["Вика", "online", undefined],
      ],
    ],
    [
      "reads a missing status as online",
      { guestId: "8", nickname: "Боб", isOnline: true },
      [
        ["Боб", "online", "ПК 3"],
        ["Вика", "online", undefined],
      ],
    ],
    [
      "appends a newcomer without a PC label",
      { guestId: 10, nickname: "Гоша", status: "idle", isOnline: true },
      [
        ["Боб", "idle", "ПК 3"],
        ["Вика", "online", undefined],
        ["Гоша", "idle", undefined],
      ],
    ],
    [
      "removes a member who went offline",
      { guestId: 8, nickname: "Боб", status: "online", isOnline: false },
      [["Вика", "online", undefined]],
    ],
    [
      "ignores the own guest",
      { guestId: 7, nickname: "Аня", status: "online", isOnline: true },
      [
        ["Боб", "idle", "ПК 3"],
        ["Вика", "online", undefined],
      ],
    ],
  ])("a member status event %s", async (_, event, expected) => {
    const { list } = await listed();
    list.handleMemberStatus(event);
    expect(list.members.map((member) => [member.username, member.status, member.pcNumber])).toEqual(expected);
  });

  it.each([
    ["a number and its digits", 8, "8", true],
    ["digits with a leading zero", 8, "08", false],
    ["a word", "g8", "g8", true],
    ["digits beyond the safe numbers", "90071992547409931", "90071992547409931", true],
  ])("a member event finds the listed member by id: %s", async (_, listedId, eventId, found) => {
    const { list } = setup(() => answer({ members: [{ id: listedId, nickname: "Боб", status: "idle" }] }));
    list.setSession(SIGNED_IN);
    await flush();
    list.handleMemberStatus({ guestId: eventId, nickname: "Боб", status: "dnd", isOnline: true });
    expect(list.members.map((member) => [member.id, member.status])).toEqual(
      found
        ? [[listedId, "dnd"]]
        : [
            [listedId, "idle"],
            [eventId, "dnd"],
          ],
    );
  });

  it("a member who left and comes back is listed at the end; one listed twice by the server is listed once", async () => {
    const { list } = await listed();
    list.handleMemberStatus({ guestId: 8, nickname: "Боб", isOnline: false });
    list.handleMemberStatus({ guestId: 8, nickname: "Боб", status: "idle", isOnline: true });
    expect(names(list)).toEqual(["Вика", "Боб"]);
    list.handleSnapshot({
      members: [
        { id: 9, nickname: "Вика" },
        { id: "9", nickname: "Вика", status: "dnd" },
      ],
    });
    expect(list.members).toEqual([{ id: "9", username: "Вика", status: "dnd" }]);
  });

  it("a burst of changes reaches the views once, when the turn that made them is over", async () => {
    const { list } = await listed();
    const published: number[] = [];
    list.store.subscribe((state) => published.push(state.members.length));
    for (let guestId = 1000; guestId < 2000; guestId++) {
      list.handleMemberStatus({ guestId, nickname: `Игрок ${guestId}`, status: "online", isOnline: true });
      list.handleMemberStatus({ guestId: 8, nickname: "Боб", status: guestId % 2 ? "dnd" : "idle", isOnline: true });
    }
    expect(published).toEqual([]);
    expect(list.members).toHaveLength(1002);
    await Promise.resolve();
    expect(published).toEqual([1002]);
    expect(list.store.get().members[0]).toMatchObject({ id: 8, status: "dnd", pcNumber: "ПК 3" });
  });
});
