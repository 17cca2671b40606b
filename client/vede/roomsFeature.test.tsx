import { describe, expect, it, test, vi } from "vitest";
import { act } from "preact/test-utils";
import { DisconnectReason, RoomEvent } from "livekit-client";
import { deliver } from "../foundation/api/realtimeEvents";
import { quietFakeTimersEachTest } from "../foundation/testing";
import { click, fakeRoomsFeature, flush, mountApp, text, texts, type, type MountOptions } from "../shell/testing";
import { FakeRoom, fakeMedia } from "../voice/testing/fakes";
import type { RoomsFeature } from "./roomsFeature";

/** The player's own private room "p1" with this code, as the room list holds it. */
const ownPrivateRoom = (code: string, token: string | null) => ({
  id: "p1",
  roomName: `vede-custom-${code}`,
  roomCode: code,
  token,
  gameName: null,
  displayName: `Комната ${code.toUpperCase()}`,
  isOwner: true,
  isPrivateRoom: true,
  participantCount: 0,
  participants: [],
});

/** Another member's room "m1", joined from the member list. */
const bobsRoom = {
  id: "m1",
  roomName: "vede-room-8",
  token: "t",
  gameName: null,
  displayName: "Боб",
  isOwner: false,
  participantCount: 0,
  participants: [],
};

function mount(
  route: (url: string) => { status?: number; body?: unknown } | undefined = () => undefined,
  connect?: MountOptions["connect"],
  /** Sets up each new LiveKit room before it is used. */
  prepare: (room: FakeRoom) => void = () => {},
) {
  const rooms: FakeRoom[] = [];
  const { app, root, sent } = mountApp({
    connect,
    route: (url) => {
      const routed = route(url);
      if (routed) return routed;
      if (url.endsWith("/livekit/token")) return { body: { token: "lk-token" } };
      if (/\/livekit\/(kick|mute|clear-bans)$/.test(url)) return { body: { success: true } };
      return undefined;
    },
    features: [
      fakeRoomsFeature(() => {
        const room = new FakeRoom();
        room.localParticipant.identity = "7";
        room.localParticipant.name = "Аня";
        prepare(room);
        rooms.push(room);
        return room;
      }),
    ],
  });
  const feature = app.features[0] as RoomsFeature;
  return { app, root, rooms, sent, feature };
}

quietFakeTimersEachTest();

async function inOwnRoomWithBob(connect?: MountOptions["connect"]) {
  const ctx = mount(undefined, connect);
  await flush();
  expect(text(ctx.root, ".room-empty-title")).toBe("Твоя голосовая комната");
  expect(text(ctx.root, ".room-badge")).toBe("Не подключено");
  await click(ctx.root.querySelector(".room-connect-btn"));
  await flush();
  const room = ctx.rooms[0];
  const bob = room.addRemote("8", "Боб [ПК 3]");
  await act(() => room.emit(RoomEvent.ParticipantConnected, bob));
  return { ...ctx, room };
}

describe("rooms in the main layout", () => {
  it("joins the own room from the empty state and shows both tiles, owner buttons only on the other", async () => {
    const { root, sent, app } = await inOwnRoomWithBob();
    const tokenRequest = sent.find((s) => s.url.endsWith("/livekit/token"))!;
    expect(tokenRequest.body).toEqual({ room: "vede-room-7" });
    expect(text(root, ".room-title")).toBe("Моя комната");
    expect(text(root, ".room-badge")).toBe("Подключено");
    expect(text(root, ".sidebar-section-title")).toBe("Комнаты (1/5)");
    expect(root.querySelector(".room-item.own-room.active")).not.toBeNull();
    expect(texts(root, ".participant-name")).toEqual(["Аня (ты)", "Боб [ПК 3]"]);
    expect(texts(root, ".participant-avatar")).toEqual(["А", "Б"]);
    expect(root.querySelectorAll(".participant-kick")).toHaveLength(1);
    expect(root.querySelectorAll(".participant")[1].querySelector(".participant-mute")).not.toBeNull();
    expect(app.shared.get().hasActiveRoom).toBe(true);
    expect(texts(root, ".voice-controls button")).toEqual([" Микрофон вкл.", " Звук вкл.", " Выйти из комнаты"]);
    app.dispose();
  });

  it("the header's microphone is there only while the voice connection is up", async () => {
    let open = () => {};
    const gate = new Promise<void>((resolve) => (open = resolve));
    const { root, rooms, app, feature } = mount(undefined, undefined, (room) => (room.connectGate = gate));
    await flush();
    await act(() => void feature.roomList.addRoom(bobsRoom, true));
    const room = rooms[0];
    await flush();
    expect(room.connectCalls).toBe(1);
    expect([app.shared.get().hasActiveRoom, root.querySelector(".mic-indicator")]).toEqual([false, null]);
    await act(() => open());
    await flush();
    expect(root.querySelector(".mic-indicator")?.getAttribute("data-tooltip")).toBe("Микрофон включен");
    await click(root.querySelector(".room-item-leave"));
    await flush();
    expect([app.shared.get().hasActiveRoom, root.querySelector(".mic-indicator")]).toEqual([false, null]);
    app.dispose();
  });

  it("a microphone that does not open again when unmuted says so and stays shown muted", async () => {
    const media = fakeMedia();
    const { app, root } = mountApp({
      route: (url) => (url.endsWith("/livekit/token") ? { body: { token: "lk-token" } } : undefined),
      features: [fakeRoomsFeature(undefined, media)],
    });
    await flush();
    await click(root.querySelector(".room-connect-btn"));
    await flush();
    await click(root.querySelector(".voice-btn.mute"));
    media.getUserMedia = async () => {
      throw new DOMException("Could not start audio source", "NotReadableError");
    };
    await click(root.querySelector(".voice-btn.mute"));
    await flush();
    expect(text(root, ".toast")).toBe("Не удалось включить микрофон");
    expect(text(root, ".voice-btn.mute")).toBe(" Микрофон выкл.");
    expect(app.shared.get().micMuted).toBe(true);
    app.dispose();
  });

  it("kicks from the tile and names the participant", async () => {
    const { root, sent, app } = await inOwnRoomWithBob();
    await click(root.querySelector(".participant-kick"));
    await flush();
    expect(sent[sent.length - 1]).toMatchObject({ method: "POST", body: { identity: "8", room: "vede-room-7" } });
    expect(sent[sent.length - 1]!.url).toMatch(/\/api\/livekit\/kick$/);
    expect(text(root, ".toast")).toBe("Боб [ПК 3] удалён из комнаты");
    app.dispose();
  });

  it("chat goes out as a data message and comes back in as a record", async () => {
    const { root, room, app } = await inOwnRoomWithBob();
    expect(text(root, ".room-chat-empty")).toBe("Сообщений пока нет");
    await type(root.querySelector(".room-chat-input input"), "  привет ");
    await act(
      () => void root.querySelector(".room-chat-input")!.dispatchEvent(new Event("submit", { cancelable: true })),
    );
    await flush();
    expect(room.localParticipant.sentData).toHaveLength(1);
    await act(() =>
      room.emit(
        RoomEvent.DataReceived,
        new TextEncoder().encode('{"type":"chat","id":"x1","text":"здорово","timestamp":1}'),
        room.remoteParticipants.get("8"),
      ),
    );
    expect(texts(root, ".room-chat-text")).toEqual(["привет", "здорово"]);
    expect(root.querySelector(".room-chat-message.own .room-chat-sender")?.textContent).toBe("Аня");
    app.dispose();
  });

  it("being removed by the server drops the room with its toast and shows the empty state", async () => {
    const { root, room, app } = await inOwnRoomWithBob();
    await act(() => room.emit(RoomEvent.Disconnected, DisconnectReason.PARTICIPANT_REMOVED));
    expect(text(root, ".toast")).toBe("Вас удалили из комнаты");
    expect(text(root, ".room-empty-title")).toBe("Твоя голосовая комната");
    expect(text(root, ".sidebar-section-title")).toBe("Комнаты (0/5)");
    expect(document.querySelectorAll("audio")).toHaveLength(0);
    app.dispose();
  });

  it("leaving through the voice view's button parks nothing for the own room and ends the connection", async () => {
    const { root, room, app } = await inOwnRoomWithBob();
    const listeners = room.listenerCount();
    expect(listeners).toBeGreaterThan(0);
    await click(root.querySelector(".voice-btn.disconnect"));
    await flush();
    expect(text(root, ".toast")).toBe("Вы вышли из комнаты");
    expect(room.listenerCount()).toBe(0);
    expect(app.shared.get().voiceRoom).toBeNull();
    expect(text(root, ".room-item.own-room .room-item-name")).toBe("Моя комната (подключиться)");
    app.dispose();
  });

  it("the voice view's own leave button reports the departure once, with the count of those still there", async () => {
    const emitted: Array<[string, unknown]> = [];
    const socket = {
      on() {},
      emit: (event: string, payload: unknown) => void emitted.push([event, payload]),
      disconnect() {},
      connected: true,
    };
    const { root, app } = await inOwnRoomWithBob(() => socket as never);
    await click(root.querySelector(".voice-btn.disconnect"));
    await flush();
    expect(emitted.filter(([event]) => event === "voice-room-left")).toEqual([
      ["voice-room-left", { roomName: "vede-room-7", participantCount: 1 }],
    ]);
    app.dispose();
  });

  it("an active room without a token shows as not connected; its button reconnects that room, not the own one", async () => {
    const { root, sent, app, feature } = mount();
    await flush();
    const parked = ownPrivateRoom("abc123", null);
    await act(() => void feature.roomList.addRoom(parked, true));
    expect(text(root, ".room-title")).toBe("Комната ABC123");
    expect(text(root, ".room-badge")).toBe("Не подключено");
    await click(root.querySelector(".room-connect-btn"));
    await flush();
    expect(sent.filter((s) => s.url.endsWith("/livekit/token")).map((s) => s.body)).toEqual([
      { room: "vede-custom-abc123" },
    ]);
    expect(text(root, ".room-badge")).toBe("Подключено");
    expect(feature.roomList.state.rooms.map((room) => room.id)).toEqual(["p1"]);
    app.dispose();
  });

  it("the join-by-code field keeps letters and digits only and submits six of them", async () => {
    const { root, sent, app, feature } = mount();
    await flush();
    await act(() => feature.ui.set({ joinDialogOpen: true }));
    const field = root.querySelector<HTMLInputElement>(".room-code-input")!;
    await type(field, "ab-c1");
    expect(field.value).toBe("ABC1");
    const submit = root.querySelector<HTMLButtonElement>(".modal-actions button[type=submit]")!;
    expect(submit.disabled).toBe(true);
    await type(field, "ABC12Z9");
    expect(field.value).toBe("ABC12Z");
    await click(submit);
    await flush();
    expect(sent.find((s) => s.url.endsWith("/livekit/token"))?.body).toEqual({ room: "vede-custom-abc12z" });
    expect(root.querySelector(".join-code-modal")).toBeNull();
    app.dispose();
  });
});

describe("occupancy counts from the realtime channel", () => {
  test.each<[string, unknown, string, string]>([
    ["a count", 3, "3 участника", "3 участника"],
    ["a huge count, held at the cap without a list behind it", 1e15, "99999 участников", "99999 участников"],
    ["a negative count, as none", -5, "0 участников", "0 участников"],
    ["a count that is not a whole number, ignored", 2.5, "1 участник", "1 участник"],
    ["a count that is a text, ignored", "7", "1 участник", "1 участник"],
  ])("%s", async (_title, participantCount, memberRoom, ownRoom) => {
    const { root, app, feature } = mount();
    await flush();
    await act(() => {
      feature.roomList.addRoom({ ...bobsRoom, id: "m" }, false);
      feature.realtime!.onRoomParticipantsUpdate!({ roomName: "vede-room-8", participantCount: 1 });
      feature.realtime!.onRoomParticipantsUpdate!({ roomName: "vede-room-7", participantCount: 1 });
    });
    await act(() => {
      deliver("onRoomParticipantsUpdate", { roomName: "vede-room-8", participantCount }, [feature.realtime]);
      deliver("onRoomParticipantsUpdate", { roomName: "vede-room-7", participantCount }, [feature.realtime]);
    });
    expect(text(root, ".room-item:not(.own-room) .room-item-count")).toBe(memberRoom);
    expect(text(root, ".room-item.own-room .room-item-count")).toBe(ownRoom);
    expect(feature.roomList.state.rooms[0].participants).toEqual([]);
    app.dispose();
  });
});

describe("owner's room menu and the closing countdown", () => {
  it("closing the active private room from its context menu kicks the others and removes it", async () => {
    const { root, sent, app, feature, rooms } = mount();
    await flush();
    await act(() => {
      feature.roomList.addRoom(ownPrivateRoom("abc123", "t"), true);
    });
    await flush();
    const room = rooms[0];
    const bob = room.addRemote("8", "Боб");
    await act(() => room.emit(RoomEvent.ParticipantConnected, bob));
    const entry = root.querySelector(".room-item:not(.own-room)")!;
    expect(entry.querySelector(".room-item-count")?.textContent).toBe("2 участника • Код: ABC123");
    await act(
      () =>
        void entry.dispatchEvent(
          new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 60 }),
        ),
    );
    expect(texts(root, ".context-menu-item.danger")).toEqual(["Закрыть комнату"]);
    await click(root.querySelector(".context-menu-item"));
    await flush();
    expect(sent.filter((s) => s.url.endsWith("/livekit/kick")).map((s) => s.body)).toEqual([
      { identity: "8", room: "vede-custom-abc123" },
    ]);
    expect(text(root, ".toast")).toBe("Комната закрыта");
    expect(root.querySelector(".context-menu")).toBeNull();
    expect(text(root, ".sidebar-section-title")).toBe("Комнаты (0/5)");
    app.dispose();
  });

  it.each([
    ["the Menu key", { key: "ContextMenu" }],
    ["Shift+F10", { key: "F10", shiftKey: true }],
  ])(
    "%s on a room item opens the owner's menu with the focus in it; a room without one opens none",
    async (_how, init) => {
      const { root, app, feature } = mount();
      await flush();
      await act(() => {
        feature.roomList.addRoom(ownPrivateRoom("abc123", "t"), false);
        feature.roomList.addRoom(bobsRoom, false);
      });
      const press = (name: string) => {
        const body = [...root.querySelectorAll<HTMLElement>("button.room-item-body")].find((b) => b.title === name)!;
        body.focus();
        const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
        act(() => void body.dispatchEvent(event));
        return event;
      };
      expect(press("Боб").defaultPrevented).toBe(true);
      expect(root.querySelector(".context-menu")).toBeNull();
      press("Комната ABC123");
      expect(texts(root, ".context-menu [role=menuitem]")).toEqual(["Закрыть комнату"]);
      expect(document.activeElement?.textContent).toBe("Закрыть комнату");
      app.dispose();
    },
  );

  it("a game room counts down in the header, warns in the chat once and closes once", async () => {
    let remaining = 301000;
    const { root, app, feature } = mount((url) =>
      url.endsWith("/gamerooms/42/status")
        ? { body: { participant_count: 1, time_remaining_ms: remaining, status: "open" } }
        : undefined,
    );
    await flush();
    await act(() => {
      feature.roomList.addRoom(
        {
          id: "g1",
          roomName: "game-42",
          token: "t",
          gameName: "Dota 2",
          displayName: "Dota 2 • LFG",
          isOwner: true,
          isGameRoom: true,
          gameRoomId: 42,
          participantCount: 0,
          participants: [],
        },
        true,
      );
    });
    await flush();
    expect(text(root, ".room-title")).toBe("Dota 2 — Игровая комната");
    expect(text(root, ".room-timer")).toBe("Ожидание участников 5:01");
    expect(root.querySelector(".room-timer.warning")).toBeNull();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(text(root, ".room-timer")).toBe("Ожидание участников 5:00");
    expect(root.querySelector(".room-timer.warning")).not.toBeNull();
    remaining = 296000;
    await act(async () => void (await vi.advanceTimersByTimeAsync(4000)));
    expect(texts(root, ".room-chat-message.warning .room-chat-text")).toEqual([
      "⚠️ Комната закроется через 5 минут из-за неактивности",
    ]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(10000)));
    expect(root.querySelectorAll(".room-chat-message.warning")).toHaveLength(1);
    remaining = 0;
    const shown: string[] = [];
    const stop = app.ui.subscribe((state) => state.toast && shown.push(state.toast.message));
    await act(async () => void (await vi.advanceTimersByTimeAsync(10000)));
    stop();
    expect(shown.filter((message) => message === "Комната закрыта из-за неактивности")).toHaveLength(1);
    expect(text(root, ".room-empty-title")).toBe("Твоя голосовая комната");
    expect(root.querySelector(".room-timer")).toBeNull();
    app.dispose();
  });
});

describe("rules of the sidebar and the room panel", () => {
  const say = (room: FakeRoom, id: string, text: string) =>
    act(() =>
      room.emit(
        RoomEvent.DataReceived,
        new TextEncoder().encode(JSON.stringify({ type: "chat", id, text, timestamp: 1 })),
        room.remoteParticipants.get("8"),
      ),
    );
  const sidebarEntry = (root: Element, name: string) =>
    [...root.querySelectorAll(".room-item")].find(
      (item) => item.querySelector(".room-item-name")?.textContent === name,
    )!;

  it("switching rooms shows that room's chat history, and an owned room left but kept shows its own again", async () => {
    const { root, rooms, app, feature } = mount();
    await flush();
    await act(() => {
      feature.roomList.addRoom(ownPrivateRoom("abc123", "t"), true);
      feature.roomList.addRoom(bobsRoom, false);
    });
    await flush();
    rooms[0].addRemote("8", "Боб");
    await say(rooms[0], "a1", "в приватной");

    await click(sidebarEntry(root, "Боб"));
    await flush();
    expect(text(root, ".room-title")).toBe("Боб");
    expect(text(root, ".room-chat-empty")).toBe("Сообщений пока нет");
    rooms[1].addRemote("8", "Боб");
    await say(rooms[1], "b1", "у Боба");
    expect(texts(root, ".room-chat-text")).toEqual(["у Боба"]);

    await click(sidebarEntry(root, "Комната ABC123"));
    await flush();
    expect(texts(root, ".room-chat-text")).toEqual(["в приватной"]);

    // Leaving the owned private room keeps it listed without a token, and enters no other room.
    await click(sidebarEntry(root, "Комната ABC123").querySelector(".room-item-leave"));
    await flush();
    expect(text(root, ".room-title")).toBe("Моя комната");
    expect(text(root, ".room-badge")).toBe("Не подключено");
    await click(sidebarEntry(root, "Боб"));
    await flush();
    expect(text(root, ".room-title")).toBe("Боб");
    expect(texts(root, ".room-chat-text")).toEqual(["у Боба"]);
    await click(sidebarEntry(root, "Комната ABC123"));
    await flush();
    expect(text(root, ".room-title")).toBe("Комната ABC123");
    expect(texts(root, ".room-chat-text")).toEqual(["в приватной"]);
    app.dispose();
  });

  it("a room the player only joined shows no mute or kick on anyone's tile", async () => {
    const { root, rooms, app, feature } = mount();
    await flush();
    await act(() => feature.roomList.joinVedeMemberRoom(8, "Боб"));
    await flush();
    const room = rooms[0];
    const bob = room.addRemote("8", "Боб");
    await act(() => room.emit(RoomEvent.ParticipantConnected, bob));
    expect(texts(root, ".participant-name")).toEqual(["Аня (ты)", "Боб"]);
    expect(root.querySelectorAll(".participant-kick, .participant-mute")).toHaveLength(0);
    app.dispose();
  });

  it("the copy button writes the code in upper case and says so", async () => {
    const writeText = vi.fn(async (_text: string) => undefined);
    vi.spyOn(navigator, "clipboard", "get").mockReturnValue({ writeText } as unknown as Clipboard);
    const { root, app, feature } = mount();
    await flush();
    await act(() => void feature.roomList.addRoom(ownPrivateRoom("x7k2qa", "t"), false));
    await click(root.querySelector(".room-item-copy"));
    await flush();
    expect(writeText).toHaveBeenCalledWith("X7K2QA");
    expect(text(root, ".toast")).toBe("Код скопирован: X7K2QA");
    expect(feature.roomList.state.activeRoomId).toBeNull();
    app.dispose();
  });
});
