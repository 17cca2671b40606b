import { DisconnectReason, RoomEvent } from "livekit-client";
import { describe, expect, it, test, vi } from "vitest";
import { createAudioOutput } from "../foundation/audioOutput";
import { FakeAudioContext, FakeRemoteTrack, FakeRoom, fakeMedia } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes } from "./testing/connection";

cleanRoomEachTest();

describe("connecting, with its attempts", () => {
  it("makes three attempts 2000 ms apart with the retry texts, then fails with Назад's text", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("could not establish signal connection"), new Error("x"), new Error("refused")];
    const { connection } = roomOnFakes({ room });
    const seen: string[] = [];
    connection.subscribe((state) => seen.push(`${state.status}:${state.error ?? ""}`));
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
    await vi.advanceTimersByTimeAsync(1999);
    expect(room.connectCalls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(room.connectCalls).toBe(2);
    expect(connection.getState().error).toBe("Попытка 2/3...");
    await vi.advanceTimersByTimeAsync(2000);
    expect(connection.getState()).toMatchObject({
      status: "failed",
      error: "Не удалось подключиться: refused. Проверьте интернет-соединение.",
    });
    await vi.advanceTimersByTimeAsync(10000);
    expect(room.connectCalls).toBe(3);
    expect(seen.filter((s) => s.startsWith("connecting")).length).toBe(3);
  });

  it("retries when the fallback microphone fails too", async () => {
    const room = new FakeRoom();
    room.localParticipant.fallbackError = new Error("no device");
    const { connection } = roomOnFakes({ room, media: fakeMedia({ captureError: new Error("denied") }) });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
  });

  it("keeps one set of room listeners across retries", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("a"), new Error("b")];
    const { connection } = roomOnFakes({ room });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    const perAttempt = room.listenerCount();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connected");
    expect(room.listenerCount()).toBe(perAttempt);
  });
});

describe("tear-down and a room lost", () => {
  it("torn down while connecting: disconnects and never reports connected", async () => {
    const room = new FakeRoom();
    let open!: () => void;
    room.connectGate = new Promise((resolve) => (open = resolve));
    const onParticipantCountChange = vi.fn();
    const { connection, media } = roomOnFakes({ room, callbacks: { onParticipantCountChange } });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    connection.destroy();
    open();
    await vi.runAllTimersAsync();
    expect(connection.getState().status).toBe("connecting");
    expect(onParticipantCountChange).not.toHaveBeenCalled();
    expect(media.streams).toHaveLength(0);
    expect(room.disconnectCalls).toBeGreaterThanOrEqual(1);
    expect(room.listenerCount()).toBe(0);
  });

  it("stops a retry that is waiting", async () => {
    const room = new FakeRoom();
    room.connectOutcomes = [new Error("a")];
    const { connection } = roomOnFakes({ room });
    connection.start();
    await vi.advanceTimersByTimeAsync(0);
    connection.destroy();
    await vi.advanceTimersByTimeAsync(5000);
    expect(room.connectCalls).toBe(1);
  });

  test.each([
    ["own tear-down reports the remaining participants", undefined, true],
    ["a kick by the server reports nothing", DisconnectReason.PARTICIPANT_REMOVED, false],
    ["a deleted room reports nothing", DisconnectReason.ROOM_DELETED, false],
    ["the same player joining elsewhere reports nothing", DisconnectReason.DUPLICATE_IDENTITY, false],
  ])("%s", async (_title, reason, reports) => {
    const onDisconnecting = vi.fn();
    const onKicked = vi.fn();
    const room = new FakeRoom();
    room.addRemote("b");
    const { connection, log } = roomOnFakes({ room, callbacks: { onDisconnecting, onKicked } });
    connection.start();
    await vi.runAllTimersAsync();
    if (reason !== undefined) room.emit(RoomEvent.Disconnected, reason);
    connection.destroy();
    expect(onKicked).toHaveBeenCalledTimes(reports ? 0 : 1);
    expect(onDisconnecting).toHaveBeenCalledTimes(reports ? 1 : 0);
    if (reports) {
      expect(onDisconnecting).toHaveBeenCalledWith("vede-room-1", 1);
      expect(log).toHaveBeenCalledWith("[VoiceRoom] Disconnecting, remaining=1");
    }
  });

  test.each([
    ["a closed signal connection", DisconnectReason.SIGNAL_CLOSE],
    ["a server shutting down", DisconnectReason.SERVER_SHUTDOWN],
    ["an unknown reason", DisconnectReason.UNKNOWN_REASON],
  ])("a room lost by %s after it was up is connected again, not taken for a kick", async (_title, reason) => {
    const onKicked = vi.fn();
    const onDisconnecting = vi.fn();
    const { connection, room, media } = roomOnFakes({ callbacks: { onKicked, onDisconnecting } });
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.Disconnected, reason);
    expect(connection.getState().connected).toBe(false);
    await vi.runAllTimersAsync();
    expect(onKicked).not.toHaveBeenCalled();
    expect(onDisconnecting).not.toHaveBeenCalled();
    expect(room.connectCalls).toBe(2);
    expect(media.streams.map((stream) => stream.stopped)).toEqual([1, 0]);
    expect(connection.getState()).toMatchObject({ status: "connected", connected: true });
  });

  it("a lost room that cannot be reached again gets the three attempts of a first connection", async () => {
    const { connection, room } = roomOnFakes();
    connection.start();
    await vi.runAllTimersAsync();
    const down = new Error("could not establish signal connection");
    room.connectOutcomes = [down, down, down];
    room.emit(RoomEvent.Disconnected, DisconnectReason.SIGNAL_CLOSE);
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.getState()).toMatchObject({ status: "retrying", error: "Попытка 1/3..." });
    await vi.runAllTimersAsync();
    expect(room.connectCalls).toBe(4);
    expect(connection.getState()).toMatchObject({
      status: "failed",
      error: "Не удалось подключиться: could not establish signal connection. Проверьте интернет-соединение.",
    });
  });

  it("a failed connection attempt is not taken for a kick", async () => {
    const room = new FakeRoom();
    const failure = new Error("signal");
    room.connectOutcomes = [failure];
    const onKicked = vi.fn();
    const { connection } = roomOnFakes({ room, callbacks: { onKicked } });
    room.connect = async () => {
      room.connectCalls += 1;
      if (room.connectCalls === 1) {
        room.emit(RoomEvent.Disconnected, DisconnectReason.JOIN_FAILURE);
        throw failure;
      }
    };
    connection.start();
    await vi.runAllTimersAsync();
    expect(onKicked).not.toHaveBeenCalled();
    expect(connection.getState().status).toBe("connected");
  });

  it("200 join and leave cycles leave no audio elements, running contexts, streams or listeners", async () => {
    const rooms: FakeRoom[] = [];
    const allMedia = fakeMedia();
    const outputContext = new FakeAudioContext({});
    const output = createAudioOutput({ makeContext: () => outputContext as unknown as AudioContext });
    for (let i = 0; i < 200; i += 1) {
      const room = new FakeRoom();
      rooms.push(room);
      room.addRemote("b");
      const settings = { outputVolume: i % 2 ? 150 : 80 };
      const { connection } = roomOnFakes({ room, media: allMedia, output, settings });
      connection.start();
      await vi.advanceTimersByTimeAsync(0);
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, room.remoteParticipants.get("b"));
      connection.destroy();
    }
    await vi.runAllTimersAsync();
    expect(document.querySelectorAll("audio")).toHaveLength(0);
    // The page's output outlives the rooms: it rests, with nothing of theirs connected.
    expect([...FakeAudioContext.open]).toEqual([outputContext]);
    expect(outputContext.state).toBe("suspended");
    expect(outputContext.gains.every((gain) => gain.connections.length === 0)).toBe(true);
    expect(outputContext.gains).toHaveLength(100);
    expect(allMedia.streams.every((stream) => stream.stopped === 1)).toBe(true);
    expect(rooms.every((room) => room.listenerCount() === 0)).toBe(true);
  });
});
