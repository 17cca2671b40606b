import { describe, expect, test, vi } from "vitest";
import type { Socket } from "socket.io-client";
import { MAX_COUNT } from "./api/wire";
import { createApp, type AppOptions } from "./controller";
import type { Feature } from "./features";
import { createHost } from "./host";
import { memoryStore } from "./storage";
import { TOAST_MAX_LENGTH } from "./toast";
import { fakeBridge, fakeFetch, quietFakeTimersEachTest, type FakeAnswer } from "./testing";

const SERVER = { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880" };

class FakeSocket {
  connected = false;
  active = true;
  handlers = new Map<string, Array<(...args: unknown[]) => void>>();
  on(event: string, handler: (...args: unknown[]) => void) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }
  emit() {
    return this;
  }
  fire(event: string, ...args: unknown[]) {
    if (event === "connect") this.connected = true;
    if (event === "disconnect") this.connected = false;
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }
  connect() {
    return this;
  }
  disconnect() {
    if (this.connected) this.fire("disconnect", "io client disconnect");
    return this;
  }
}

function setup(
  options: Partial<AppOptions> & {
    keys?: Record<string, string>;
    route?: (url: string, attempt: number) => FakeAnswer | undefined;
  } = {},
) {
  const { fetch, sent } = fakeFetch((url, _method, attempt) => {
    const routed = options.route?.(url, attempt);
    if (routed) return routed;
    if (url.endsWith("/auth/me"))
      return { body: { guest: { id: 7, nickname: "игрок" }, vede: { id: 1, name: "Клуб" } } };
    return { body: {} };
  });
  const sockets: FakeSocket[] = [];
  const doc = document;
  const app = createApp({
    store: memoryStore(options.keys ?? SERVER),
    host: createHost(() => undefined),
    fetch,
    connect: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket as unknown as Socket;
    },
    sendBeacon: () => true,
    doc,
    win: window,
    prefixes: [],
    localAddress: "127.0.0.5",
    ...options,
  });
  return { app, sent, sockets };
}

quietFakeTimersEachTest();

describe("toast", () => {
  test("two toasts 2 s apart, each 3000 ms: the second goes 1 s after it is shown", () => {
    const { app } = setup();
    app.showToast("первый", "success");
    expect(app.ui.get().toast).toEqual({ message: "первый", type: "success" });
    vi.advanceTimersByTime(2000);
    app.showToast("второй");
    expect(app.ui.get().toast).toEqual({ message: "второй", type: "info" });
    vi.advanceTimersByTime(999);
    expect(app.ui.get().toast?.message).toBe("второй");
    vi.advanceTimersByTime(1);
    expect(app.ui.get().toast).toBeNull();
    app.dispose();
  });

  test("whatever is asked, a toast says at most two lines", () => {
    const { app } = setup();
    app.showToast("Ошибка ".repeat(1000), "error");
    expect(Array.from(app.ui.get().toast!.message)).toHaveLength(TOAST_MAX_LENGTH);
    app.dispose();
  });

  test("a custom duration", () => {
    const { app } = setup();
    app.showToast("x", "error", 5000);
    vi.advanceTimersByTime(4999);
    expect(app.ui.get().toast).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(app.ui.get().toast).toBeNull();
    app.dispose();
  });
});

describe("realtime connection toasts", () => {
  test("lost then restored: red 5 s, then green 3 s and every feature reloads", async () => {
    const onReconnect = vi.fn();
    const { app, sockets } = setup({
      keys: { ...SERVER, vede_token: "tok" },
      features: [() => ({ slot: "board", onReconnect })],
    });
    await vi.advanceTimersByTimeAsync(0);
    const socket = sockets[0];
    socket.fire("connect");
    expect(app.ui.get().toast).toBeNull();
    socket.fire("disconnect", "transport close");
    expect(app.ui.get().toast).toEqual({ message: "Потеря связи с сервером", type: "error" });
    expect(console.log).toHaveBeenCalledWith("[App] Socket disconnected:", "transport close");
    socket.fire("connect");
    expect(app.ui.get().toast).toEqual({ message: "Связь с сервером восстановлена", type: "success" });
    expect(console.log).toHaveBeenCalledWith("[App] Socket reconnected — refreshing LFG, game rooms...");
    expect(onReconnect).toHaveBeenCalledTimes(1);
    app.dispose();
  });

  test("sign-out closes the connection without a loss toast and features empty their state", async () => {
    const onSignOut = vi.fn();
    const { app, sockets } = setup({
      keys: { ...SERVER, vede_token: "tok" },
      features: [() => ({ slot: "rooms", onSignOut })],
    });
    await vi.advanceTimersByTimeAsync(0);
    sockets[0].fire("connect");
    await app.signOut();
    expect(app.realtime.getSocket()).toBeNull();
    expect(app.ui.get().toast).toEqual({ message: "Вы вышли", type: "info" });
    expect(onSignOut).toHaveBeenCalledTimes(1);
    app.dispose();
  });
});

describe("a session the server lost", () => {
  const refusedAfterStart = (url: string, attempt: number): FakeAnswer | undefined =>
    url.endsWith("/auth/me") && attempt > 1
      ? { status: 401, body: {} }
      : url.endsWith("/clubs/members")
        ? { status: 401, body: {} }
        : undefined;

  test.each<[string, (app: ReturnType<typeof setup>) => Promise<unknown>]>([
    ["a 401 to an authenticated request", ({ app }) => app.api.clubs.members("tok")],
    [
      "a refused realtime handshake",
      async ({ sockets }) => {
        sockets[0].active = false;
        sockets[0].fire("connect_error", new Error("unauthorized"));
      },
    ],
  ])("%s: checked, found gone, the features emptied and the login view shown with a notice", async (_, refuse) => {
    const onSignOut = vi.fn();
    const parts = setup({
      keys: { ...SERVER, vede_token: "tok" },
      route: refusedAfterStart,
      features: [() => ({ slot: "rooms", onSignOut })],
    });
    const { app, sent } = parts;
    await vi.advanceTimersByTimeAsync(0);
    expect(app.session.state.get().view).toBe("main");
    await refuse(parts);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.filter((s) => s.url.endsWith("/auth/me"))).toHaveLength(2);
    expect(app.session.state.get()).toMatchObject({ view: "login", token: null });
    expect(onSignOut).toHaveBeenCalledTimes(1);
    expect(app.realtime.getSocket()).toBeNull();
    expect(app.ui.get().toast).toEqual({ message: "Сессия завершена. Войдите снова", type: "info" });
    app.dispose();
  });

  test("sign-out against a hanging server: the features empty at once, the login view follows within 3 s", async () => {
    const onSignOut = vi.fn();
    const { app } = setup({
      keys: { ...SERVER, vede_token: "tok" },
      route: (url) => (url.endsWith("/auth/logout") ? { hang: true } : undefined),
      features: [() => ({ slot: "rooms", onSignOut })],
    });
    await vi.advanceTimersByTimeAsync(0);
    const out = app.signOut();
    expect(onSignOut).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(3000);
    await out;
    expect(app.session.state.get().view).toBe("login");
    expect(onSignOut).toHaveBeenCalledTimes(1);
    app.dispose();
  });

  test("the realtime channel follows a server change with the same token", async () => {
    const { app, sockets } = setup({ keys: { ...SERVER, vede_token: "tok" } });
    await vi.advanceTimersByTimeAsync(0);
    expect(sockets).toHaveLength(1);
    app.endpoint.setServer("http://127.0.0.6:3003", "ws://127.0.0.6:7880");
    expect(sockets).toHaveLength(2);
    expect(app.realtime.getSocket()).toBe(sockets[1]);
    app.dispose();
  });
});

describe("feature seams", () => {
  test("events reach every feature's handler in list order; counts land in the shared state", async () => {
    const order: string[] = [];
    const feature =
      (slot: Feature["slot"]): ((ctx: unknown) => Feature) =>
      () => ({
        slot,
        realtime: {
          onRoomParticipantsUpdate: (data) => order.push(slot + ":" + data.roomName),
          onOnlineCountUpdate: (data) => order.push(slot + ":" + data.count),
        },
      });
    const { app, sockets } = setup({
      keys: { ...SERVER, vede_token: "tok" },
      features: [feature("rooms"), feature("members")],
    });
    await vi.advanceTimersByTimeAsync(0);
    expect([app.shared.get().onlineCount, app.shared.get().vedeOnlineCount]).toEqual([0, 0]);
    sockets[0].fire("room-participants-update", { roomName: "r1", participantCount: 2 });
    sockets[0].fire("online-count-update", { count: 9 });
    sockets[0].fire("vede-online-count-update", { count: 3 });
    vi.advanceTimersToNextFrame();
    expect(order).toEqual(["rooms:r1", "members:r1", "rooms:9", "members:9"]);
    expect([app.shared.get().onlineCount, app.shared.get().vedeOnlineCount]).toEqual([9, 3]);
    sockets[0].fire("online-count-update", { count: "12" });
    sockets[0].fire("vede-online-count-update", { count: 1e12 });
    vi.advanceTimersToNextFrame();
    expect([app.shared.get().onlineCount, app.shared.get().vedeOnlineCount]).toEqual([9, MAX_COUNT]);
    app.dispose();
  });

  test("a feature reads an earlier one and gets the context collaborators", () => {
    let seen: unknown;
    const { app } = setup({
      features: [
        () => ({ slot: "rooms" }),
        (ctx) => {
          seen = ctx.feature("rooms")?.slot;
          expect(typeof ctx.showToast).toBe("function");
          expect(ctx.realtime.getSocket()).toBeNull();
          return { slot: "board", views: { board: () => null } };
        },
      ],
    });
    expect(seen).toBe("rooms");
    expect(app.views("board")).toHaveLength(1);
    expect(app.views("sidebar")).toHaveLength(0);
    app.dispose();
  });

  test("confirm resolves with the choice and clears the dialog", async () => {
    const { app } = setup();
    const answer = app.confirm({ title: "T", message: "M" });
    expect(app.ui.get().confirmation).toMatchObject({ title: "T", message: "M" });
    app.ui.get().confirmation!.resolve(true);
    expect(await answer).toBe(true);
    expect(app.ui.get().confirmation).toBeNull();
    app.dispose();
  });
});

describe("housekeeping", () => {
  test("window title follows the club name; a refusal is logged", async () => {
    const { bridge, calls } = fakeBridge({
      "plugin:window|set_title": (args) => {
        if (args.value === "Velmora | Плохой") throw "denied";
        return null;
      },
      "plugin:fs|exists": () => false,
      "plugin:os|hostname": () => "pc",
      get_hardware_id: () => "hw",
    });
    let clubName = "Плохой";
    const { app } = setup({
      host: createHost(() => bridge),
      keys: { ...SERVER, vedeName: "Клуб" },
      route: (url) => (url.endsWith("/info") ? { body: { name: clubName } } : undefined),
    });
    await app.discovery.connectToServer("127.0.0.5");
    await app.discovery.resetServer();
    clubName = "\u202EКлуб\n2";
    await app.discovery.connectToServer("127.0.0.5");
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.filter((c) => c.cmd === "plugin:window|set_title").map((c) => c.args)).toEqual([
      { label: "main", value: "Velmora | Клуб" },
      { label: "main", value: "Velmora | Плохой" },
      { label: "main", value: "Velmora | \uFFFDКлуб 2" },
    ]);
    expect(console.log).toHaveBeenCalledWith("[WindowTitle] Error setting title:", "denied");
    app.dispose();
  });

  test("the console is cleared every 1800 s", () => {
    const clear = vi.spyOn(console, "clear").mockImplementation(() => {});
    const { app } = setup();
    vi.advanceTimersByTime(1800 * 1000 * 2);
    expect(clear).toHaveBeenCalledTimes(2);
    app.dispose();
  });

  test.each([
    ["a text input", "input", false],
    ["a text area", "textarea", false],
    ["a checkbox", "input:checkbox", true],
    ["anything else", "div", true],
  ])("context menu on %s: suppressed = %s", (_, tag, suppressed) => {
    const { app } = setup();
    const [name, type] = tag.split(":");
    const element = document.createElement(name);
    if (type) element.setAttribute("type", type);
    document.body.appendChild(element);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    element.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(suppressed);
    app.dispose();
  });
});
