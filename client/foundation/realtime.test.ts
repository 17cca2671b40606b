import { describe, expect, test, vi } from "vitest";
import type { Socket } from "socket.io-client";
import { createEndpoint } from "./endpoint";
import { FRAME_FALLBACK_MS } from "./frames";
import { createRealtime, type Connect } from "./realtime";
import { memoryStore } from "./storage";
import { quietFakeTimersEachTest, VERSION_FILE } from "./testing";

/** Stands in for a Socket.IO socket: records emits, lets the test play the server. */
class FakeSocket {
  connected = false;
  /** False once the server refused the handshake: the protocol stops trying. */
  active = true;
  id = "sock-1";
  handlers = new Map<string, Array<(...args: unknown[]) => void>>();
  emitted: Array<[string, unknown]> = [];
  connectCalls = 0;
  on(event: string, handler: (...args: unknown[]) => void) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }
  emit(event: string, payload?: unknown) {
    this.emitted.push([event, payload]);
    return this;
  }
  fire(event: string, ...args: unknown[]) {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }
  up() {
    this.connected = true;
    this.fire("connect");
  }
  down(reason: string) {
    this.connected = false;
    this.fire("disconnect", reason);
  }
  refuse() {
    this.active = false;
    this.fire("connect_error", new Error("unauthorized"));
  }
  connect() {
    this.connectCalls++;
    this.active = true;
    return this;
  }
  disconnect() {
    if (this.connected) this.down("io client disconnect");
    return this;
  }
}

function setup(
  keys: Record<string, string> = { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880" },
) {
  const sockets: FakeSocket[] = [];
  const connect = vi.fn<Connect>(() => {
    const socket = new FakeSocket();
    sockets.push(socket);
    return socket as unknown as Socket;
  });
  const doc = Object.assign(new EventTarget(), { visibilityState: "visible" }) as unknown as Document & {
    visibilityState: string;
  };
  const win = new EventTarget() as unknown as Window;
  const endpoint = createEndpoint(memoryStore(keys));
  const realtime = createRealtime({ endpoint, connect, doc, win });
  const setVisibility = (state: "hidden" | "visible") => {
    doc.visibilityState = state;
    doc.dispatchEvent(new Event("visibilitychange"));
  };
  return { realtime, sockets, connect, setVisibility, win, endpoint };
}

quietFakeTimersEachTest();

describe("opening", () => {
  test.each([
    ["no token", false, null, {}],
    ["no configured server", true, "t", {} as Record<string, string>],
  ])("%s: no connection is attempted", (_, enabled, token, keys) => {
    const { realtime, connect } = setup(_ === "no token" ? undefined : keys);
    realtime.update(enabled, token);
    expect(connect).not.toHaveBeenCalled();
    expect(realtime.getSocket()).toBeNull();
  });

  test("a token opens the connection with the settings table and publishes the shared handle", () => {
    const { realtime, connect, sockets } = setup();
    const seen: unknown[] = [];
    realtime.onSocketChange((socket) => seen.push(socket));
    realtime.update(true, "tok");
    expect(connect).toHaveBeenCalledWith("http://127.0.0.5:3003", {
      path: "/socket.io",
      transports: ["polling", "websocket"],
      reconnection: true,
      reconnectionAttempts: Infinity,
      reconnectionDelay: 1000,
      reconnectionDelayMax: 5000,
      randomizationFactor: 0.5,
      timeout: 20000,
      forceNew: true,
      auth: { token: "tok", buildId: "20260309-01", version: VERSION_FILE },
    });
    expect(realtime.getSocket()).toBe(sockets[0]);
    expect(seen).toEqual([sockets[0]]);
  });

  test("heartbeat: once at creation (buffered), then every 15000 ms only while connected", () => {
    const { realtime, sockets } = setup();
    realtime.update(true, "tok");
    const socket = sockets[0];
    const beats = () => socket.emitted.filter(([event]) => event === "heartbeat").length;
    expect(beats()).toBe(1);
    vi.advanceTimersByTime(15000);
    expect(beats()).toBe(1);
    socket.up();
    vi.advanceTimersByTime(30000);
    expect(beats()).toBe(3);
  });

  test("a new token tears the old connection down (no loss toast) and builds a new one", () => {
    const { realtime, sockets } = setup();
    const onDisconnect = vi.fn();
    const onReconnect = vi.fn();
    realtime.setCallbacks({ onDisconnect, onReconnect });
    realtime.update(true, "a");
    sockets[0].up();
    realtime.update(true, "b");
    expect(sockets).toHaveLength(2);
    expect(sockets[0].connected).toBe(false);
    sockets[1].up();
    expect(onDisconnect).not.toHaveBeenCalled();
    expect(onReconnect).not.toHaveBeenCalled();
    realtime.update(false, null);
    expect(realtime.getSocket()).toBeNull();
    expect(onDisconnect).not.toHaveBeenCalled();
  });
});

describe("following the endpoint and the server's refusals", () => {
  test("a new server URL moves the channel there even with the same token", () => {
    const { realtime, sockets, connect, endpoint } = setup();
    realtime.update(true, "tok");
    realtime.update(true, "tok");
    expect(sockets).toHaveLength(1);
    endpoint.setServer("http://127.0.0.6:3003", "ws://127.0.0.6:7880");
    realtime.update(true, "tok");
    expect(sockets).toHaveLength(2);
    expect(connect).toHaveBeenLastCalledWith("http://127.0.0.6:3003", expect.anything());
    expect(realtime.getSocket()).toBe(sockets[1]);
  });

  test("a refused handshake is reported and tried again after 5 s; a transport error is the protocol's to retry", () => {
    const { realtime, sockets } = setup();
    const onRefused = vi.fn();
    realtime.setCallbacks({ onRefused });
    realtime.update(true, "tok");
    const socket = sockets[0];
    socket.fire("connect_error", new Error("xhr poll error"));
    expect(onRefused).not.toHaveBeenCalled();
    socket.refuse();
    expect(onRefused).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(4999);
    expect(socket.connectCalls).toBe(0);
    vi.advanceTimersByTime(1);
    expect(socket.connectCalls).toBe(1);
    socket.refuse();
    realtime.update(false, null);
    vi.advanceTimersByTime(10000);
    expect(socket.connectCalls).toBe(1);
    expect(onRefused).toHaveBeenCalledTimes(2);
  });

  test("connection lines are logged; every connection, the first included, reaches the connect listeners in order", () => {
    const { realtime, sockets } = setup();
    const order: string[] = [];
    realtime.onConnect(() => order.push("rooms"));
    realtime.onConnect(() => order.push("screen"));
    realtime.update(true, "tok");
    sockets[0].up();
    sockets[0].down("transport close");
    sockets[0].up();
    expect(order).toEqual(["rooms", "screen", "rooms", "screen"]);
    const lines = vi.mocked(console.log).mock.calls.map((call) => call.join(" "));
    expect(lines).toEqual([
      "[Socket] Connected to local server: sock-1",
      "[Socket] Disconnected: transport close",
      "[Socket] Connected to local server: sock-1",
      "[Socket] Reconnected — refreshing data...",
    ]);
  });
});

describe("events", () => {
  test.each([
    ["lfg:new", "onNewPost", { id: 1, vede_id: 2 }],
    ["lfg:update", "onUpdatePost", { id: 1, current_players: 3 }],
    ["lfg:closed", "onClosedPost", { id: 1 }],
    ["vede-member-status", "onVedeMemberStatus", { guestId: 3, isOnline: true }],
    ["vede-members-snapshot", "onVedeMembersSnapshot", { members: [] }],
    ["room-participants-update", "onRoomParticipantsUpdate", { roomName: "r", participantCount: 2 }],
    ["room-user-disconnected", "onRoomUserDisconnected", { username: "Вася", roomName: "vede-room-3" }],
    ["room:muted", "onRoomMuted", { by: "Хозяин" }],
    ["online-count-update", "onOnlineCountUpdate", { count: 12 }],
    ["vede-online-count-update", "onVedeOnlineCountUpdate", { count: 4 }],
  ])("%s goes to the newest %s", (event, callback, payload) => {
    const { realtime, sockets } = setup();
    const old = vi.fn();
    const newest = vi.fn();
    realtime.setCallbacks({ [callback]: old });
    realtime.update(true, "tok");
    realtime.setCallbacks({ [callback]: newest });
    sockets[0].fire(event, payload);
    vi.advanceTimersToNextFrame();
    expect(old).not.toHaveBeenCalled();
    expect(newest).toHaveBeenCalledWith(payload);
    expect(sockets).toHaveLength(1);
  });

  test("a burst is handed on at the next frame, in arrival order, to the callbacks of that moment", () => {
    const { realtime, sockets } = setup();
    const heard: unknown[] = [];
    realtime.update(true, "tok");
    for (let guestId = 1; guestId <= 1000; guestId++) sockets[0].fire("vede-member-status", { guestId });
    sockets[0].fire("online-count-update", { count: 1 });
    realtime.setCallbacks({
      onVedeMemberStatus: (payload) => heard.push(payload),
      onOnlineCountUpdate: (payload) => heard.push(payload),
    });
    expect(heard).toEqual([]);
    vi.advanceTimersToNextFrame();
    expect(heard).toHaveLength(1001);
    expect(heard.slice(0, 2)).toEqual([{ guestId: 1 }, { guestId: 2 }]);
    expect(heard[1000]).toEqual({ count: 1 });
  });

  test("the window hidden: no frame comes, and the events follow a moment later", () => {
    const { realtime, sockets } = setup();
    const onClosedPost = vi.fn();
    realtime.setCallbacks({ onClosedPost });
    realtime.update(true, "tok");
    vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 0);
    sockets[0].fire("lfg:closed", { id: 1 });
    vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
    expect(onClosedPost).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onClosedPost).toHaveBeenCalledWith({ id: 1 });
  });

  test("events heard before a loss or a reconnection are handed on before it", () => {
    const { realtime, sockets } = setup();
    const order: string[] = [];
    realtime.setCallbacks({
      onClosedPost: () => order.push("closed"),
      onDisconnect: () => order.push("lost"),
      onReconnect: () => order.push("back"),
    });
    realtime.update(true, "tok");
    sockets[0].up();
    sockets[0].fire("lfg:closed", { id: 1 });
    sockets[0].down("transport close");
    sockets[0].fire("lfg:closed", { id: 2 });
    sockets[0].up();
    expect(order).toEqual(["closed", "lost", "closed", "back"]);
  });

  test("what a closed connection heard goes nowhere, and nothing waits for a frame after it", () => {
    const { realtime, sockets } = setup();
    const onClosedPost = vi.fn();
    realtime.setCallbacks({ onClosedPost });
    realtime.update(true, "tok");
    sockets[0].fire("lfg:closed", { id: 1 });
    realtime.update(false, null);
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(onClosedPost).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  test("a handler that throws leaves the others of the batch their events", () => {
    const { realtime, sockets } = setup();
    const onClosedPost = vi.fn(() => {
      throw new Error("broken view");
    });
    const onUpdatePost = vi.fn();
    realtime.setCallbacks({ onClosedPost, onUpdatePost });
    realtime.update(true, "tok");
    sockets[0].fire("lfg:closed", { id: 1 });
    sockets[0].fire("lfg:update", { id: 2, current_players: 3 });
    vi.advanceTimersToNextFrame();
    expect(onUpdatePost).toHaveBeenCalledWith({ id: 2, current_players: 3 });
    // The error is thrown again on its own, where the page reports uncaught errors.
    expect(() => vi.runOnlyPendingTimers()).toThrow("broken view");
  });

  test("room-user-disconnected is logged", () => {
    const { realtime, sockets } = setup();
    realtime.update(true, "tok");
    sockets[0].fire("room-user-disconnected", { username: "Вася", roomName: "vede-room-3" });
    expect(console.log).toHaveBeenCalledWith("[Socket] User Вася disconnected from room vede-room-3");
  });

  test("a departure whose name cannot become text is logged without it and still handed on", () => {
    const { realtime, sockets } = setup();
    const onRoomUserDisconnected = vi.fn();
    realtime.setCallbacks({ onRoomUserDisconnected });
    realtime.update(true, "tok");
    const payload = { username: JSON.parse('{"toString": 1, "valueOf": 1}'), roomName: "vede-room-3" };
    expect(() => sockets[0].fire("room-user-disconnected", payload)).not.toThrow();
    expect(console.log).toHaveBeenCalledWith("[Socket] User undefined disconnected from room vede-room-3");
    vi.advanceTimersToNextFrame();
    expect(onRoomUserDisconnected).toHaveBeenCalledWith(payload);
  });

  test("reconnection of the same object calls onReconnect; the first connection does not", () => {
    const { realtime, sockets } = setup();
    const onReconnect = vi.fn();
    const onDisconnect = vi.fn();
    realtime.setCallbacks({ onReconnect, onDisconnect });
    realtime.update(true, "tok");
    sockets[0].up();
    expect(onReconnect).not.toHaveBeenCalled();
    sockets[0].down("transport close");
    expect(onDisconnect).toHaveBeenCalledWith("transport close");
    sockets[0].up();
    expect(onReconnect).toHaveBeenCalledTimes(1);
  });

  test("occupancy emits only while connected; dropped, not queued", () => {
    const { realtime, sockets } = setup();
    realtime.update(true, "tok");
    const socket = sockets[0];
    realtime.emitVoiceRoomJoined("vede-room-1", 2);
    socket.up();
    realtime.emitVoiceRoomLeft("vede-room-1", 1);
    socket.down("transport close");
    realtime.emitVoiceRoomJoined("vede-room-1", 3);
    socket.up();
    expect(socket.emitted.filter(([event]) => event !== "heartbeat")).toEqual([
      ["voice-room-left", { roomName: "vede-room-1", participantCount: 1 }],
    ]);
  });
});

describe("whether the channel is lost", () => {
  test("lost while the server is out of reach, found on every connection, never for the client's own close", () => {
    const { realtime, sockets, setVisibility } = setup();
    const seen: boolean[] = [];
    realtime.channel.subscribe(({ lost }) => seen.push(lost));
    realtime.update(true, "tok");
    const socket = sockets[0];
    socket.fire("connect_error", new Error("xhr poll error"));
    expect(realtime.channel.get().lost).toBe(true);
    socket.up();
    expect(realtime.channel.get().lost).toBe(false);
    socket.down("transport close");
    socket.fire("connect_error", new Error("xhr poll error"));
    socket.fire("connect_error", new Error("xhr poll error"));
    expect(realtime.channel.get().lost).toBe(true);
    socket.up();
    // A wake-up's own disconnect and reconnect are no loss.
    setVisibility("hidden");
    vi.advanceTimersByTime(15000);
    setVisibility("visible");
    vi.advanceTimersByTime(100);
    socket.up();
    socket.down("io server disconnect");
    realtime.update(false, null);
    expect(seen).toEqual([true, false, true, false, true, false]);
  });
});

describe("visibility and unload", () => {
  test("hidden more than 10 s: disconnect, reconnect 100 ms later, counted as a reconnection without a loss", () => {
    const { realtime, sockets, setVisibility } = setup();
    const onReconnect = vi.fn();
    const onDisconnect = vi.fn();
    realtime.setCallbacks({ onReconnect, onDisconnect });
    realtime.update(true, "tok");
    const socket = sockets[0];
    socket.up();
    setVisibility("hidden");
    vi.advanceTimersByTime(15000);
    setVisibility("visible");
    expect(console.log).toHaveBeenCalledWith("[Socket] Woke from sleep (hidden 15s), forcing reconnect...");
    expect(socket.connected).toBe(false);
    vi.advanceTimersByTime(99);
    expect(socket.connectCalls).toBe(0);
    vi.advanceTimersByTime(1);
    expect(socket.connectCalls).toBe(1);
    socket.up();
    expect(onReconnect).toHaveBeenCalledTimes(1);
    expect(onDisconnect).not.toHaveBeenCalled();
  });

  test.each([
    ["connected: nothing happens", true, 0, false],
    ["down after a server close: connect at once", false, 1, true],
  ])("hidden 10 s or less, %s", (_, connected, connects, logged) => {
    const { realtime, sockets, setVisibility } = setup();
    realtime.update(true, "tok");
    const socket = sockets[0];
    socket.up();
    if (!connected) socket.down("io server disconnect");
    setVisibility("hidden");
    vi.advanceTimersByTime(10000);
    setVisibility("visible");
    expect(socket.connectCalls).toBe(connects);
    expect(
      vi.mocked(console.log).mock.calls.some((c) => c[0] === "[Socket] Visibility changed to visible, reconnecting..."),
    ).toBe(logged);
  });

  test("unload disconnects a connected socket", () => {
    const { realtime, sockets, win } = setup();
    realtime.update(true, "tok");
    sockets[0].up();
    win.dispatchEvent(new Event("pagehide"));
    expect(sockets[0].connected).toBe(false);
  });
});
