import { describe, expect, test, vi } from "vitest";
import { CAPTURE_CONSTRAINTS, ScreenShare, type StartResult } from "./screenShare";
import { FakePeerConnection, FakeSocket, FakeStream } from "./testing";

const ROOM = "vede-custom-abc123";
const OTHER_ROOM = "vede-room-9";
const ME = 7;
const ANNA = { sharerId: 3, sharerUsername: "Аня" };

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(options: { guestId?: number | null; room?: string | null; failRemote?: Error } = {}) {
  const socket = new FakeSocket();
  const connections: FakePeerConnection[] = [];
  const logs: unknown[][] = [];
  const captures: FakeStream[] = [];
  const getDisplayMedia = vi.fn(async () => {
    const stream = new FakeStream();
    captures.push(stream);
    return stream as unknown as MediaStream;
  });
  const share = new ScreenShare({
    guestId: () => (options.guestId === undefined ? ME : options.guestId),
    getDisplayMedia,
    createPeerConnection: (configuration) => {
      const connection = new FakePeerConnection(configuration);
      connection.failRemote = options.failRemote ?? null;
      connections.push(connection);
      return connection as unknown as RTCPeerConnection;
    },
    iceServers: [],
    log: (...args) => logs.push(args),
  });
  share.attach(socket);
  share.setRoom(options.room === undefined ? ROOM : options.room);
  const logged = () => logs.map((args) => args.map(String).join(" "));
  return { share, socket, connections, logs, logged, captures, getDisplayMedia };
}

/** A sharer with a running capture whose viewer 11 has an offer under way. */
async function sharingWithViewer() {
  const ctx = setup();
  await ctx.share.startScreenShare();
  ctx.socket.fire("screen-share:viewer-joined", { viewerId: 11, viewerUsername: "Боря" });
  await flush();
  return { ...ctx, viewer: ctx.connections[0] };
}

/** A viewer of Аня's share in the active room, connected through one peer connection. */
async function watchingAnna() {
  const ctx = setup();
  ctx.socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
  ctx.socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: { type: "offer", sdp: "o" } });
  await flush();
  const connection = ctx.connections[0];
  const stream = new FakeStream();
  connection.ontrack?.({ streams: [stream] });
  return { ...ctx, connection, stream };
}

describe("starting a share", () => {
  test("captures the screen within 1920×1080 at 30 frames, announces the room and reports connected", async () => {
    const { share, socket, getDisplayMedia } = setup();
    const states: string[] = [];
    share.store.subscribe((state) => states.push(state.connectionState));
    expect(await share.startScreenShare()).toEqual({ success: true });
    expect(getDisplayMedia).toHaveBeenCalledWith(CAPTURE_CONSTRAINTS);
    expect(CAPTURE_CONSTRAINTS).toEqual({
      video: {
        width: { ideal: 1920, max: 1920 },
        height: { ideal: 1080, max: 1080 },
        frameRate: { ideal: 30, max: 30 },
      },
      audio: false,
    });
    expect(socket.emitted).toEqual([["screen-share:start", { roomName: ROOM }]]);
    expect(share.state).toMatchObject({ isSharing: true, sharingRoom: ROOM, connectionState: "connected" });
    expect(states).toContain("connecting");
  });

  test.each<[string, { guestId?: number | null; room?: string | null }, StartResult]>([
    ["no active room", { room: null }, { success: false, error: "no_room" }],
    ["no guest id", { guestId: null }, { success: false, error: "no_room" }],
  ])("refuses without a prompt when there is %s", async (_, options, result) => {
    const { share, socket, getDisplayMedia } = setup(options);
    expect(await share.startScreenShare()).toEqual(result);
    expect(getDisplayMedia).not.toHaveBeenCalled();
    expect(socket.emitted).toEqual([]);
  });

  test("a second player is refused without a prompt while another one's share is announced here", async () => {
    const { share, socket, getDisplayMedia } = setup();
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    expect(await share.startScreenShare()).toEqual({ success: false, error: "already_sharing", sharerUsername: "Аня" });
    expect(getDisplayMedia).not.toHaveBeenCalled();
    expect(socket.sent("screen-share:start")).toEqual([]);
  });

  test("sharing already: success in the same room, the other room named from another one", async () => {
    const { share, socket, getDisplayMedia } = setup();
    await share.startScreenShare();
    expect(await share.startScreenShare()).toEqual({ success: true });
    share.setRoom(OTHER_ROOM);
    expect(await share.startScreenShare()).toEqual({
      success: false,
      error: "already_sharing_other_room",
      sharingRoom: ROOM,
    });
    expect(getDisplayMedia).toHaveBeenCalledTimes(1);
    expect(socket.sent("screen-share:start")).toHaveLength(1);
  });

  test("a second press while the capture prompt is open waits for the same prompt", async () => {
    const { share, getDisplayMedia, socket } = setup();
    const [first, second] = await Promise.all([share.startScreenShare(), share.startScreenShare()]);
    expect([first, second]).toEqual([{ success: true }, { success: true }]);
    expect(getDisplayMedia).toHaveBeenCalledTimes(1);
    expect(socket.sent("screen-share:start")).toHaveLength(1);
  });

  test.each([
    ["the player declined the prompt", "NotAllowedError", "cancelled"],
    ["the capture broke", "NotReadableError", "failed"],
  ])("%s (%s): the answer is %s and the state failed", async (_, name, expected) => {
    const { share, socket, getDisplayMedia, logs } = setup();
    const error = new DOMException("capture", name);
    getDisplayMedia.mockRejectedValueOnce(error);
    expect(await share.startScreenShare()).toEqual({ success: false, error: expected });
    expect(logs).toContainEqual(["[ScreenShare] Failed to start:", error]);
    expect(share.state).toMatchObject({ isSharing: false, sharingRoom: null, connectionState: "failed" });
    expect(socket.emitted).toEqual([]);
  });

  test("a capture granted after the channel went away is stopped at once, not announced, and fails visibly", async () => {
    const { share, socket, getDisplayMedia } = setup();
    let grant: (stream: MediaStream) => void = () => undefined;
    getDisplayMedia.mockImplementationOnce(() => new Promise((resolve) => (grant = resolve)));
    const result = share.startScreenShare();
    socket.connected = false;
    socket.fire("disconnect", "transport close");
    const stream = new FakeStream();
    grant(stream as unknown as MediaStream);
    expect(await result).toEqual({ success: false, error: "offline" });
    expect(stream.tracks[0].stopped).toBe(true);
    expect(socket.sent("screen-share:start")).toEqual([]);
    expect(share.state).toMatchObject({ isSharing: false, connectionState: "idle" });
  });

  test("starting while the channel is down asks for no capture and answers offline", async () => {
    const { share, socket, getDisplayMedia } = setup();
    socket.connected = false;
    expect(await share.startScreenShare()).toEqual({ success: false, error: "offline" });
    expect(getDisplayMedia).not.toHaveBeenCalled();
    expect(share.state.isSharing).toBe(false);
  });

  test("a refusal that comes after the player moved to another room still stops the capture it refused", async () => {
    const { share, socket, captures } = await sharingWithViewer();
    share.setRoom(OTHER_ROOM);
    socket.fire("screen-share:rejected", { roomName: ROOM, reason: "already_sharing", existingSharerUsername: "Аня" });
    expect(share.state).toMatchObject({ isSharing: false, sharingRoom: null });
    expect(captures[0].tracks[0].stopped).toBe(true);
  });

  test("the server's refusal in the active room ends the own share and keeps the picture being watched", async () => {
    const { share, socket, captures, logged } = await sharingWithViewer();
    socket.fire("screen-share:rejected", {
      roomName: OTHER_ROOM,
      reason: "already_sharing",
      existingSharerUsername: "Аня",
    });
    expect(share.state.isSharing).toBe(true);
    socket.fire("screen-share:rejected", { roomName: ROOM, reason: "already_sharing", existingSharerUsername: "Аня" });
    expect(logged()).toContain("[ScreenShare] Rejected by server: already_sharing - Аня is sharing");
    expect(share.state).toMatchObject({ isSharing: false, sharingRoom: null, connectionState: "idle" });
    expect(captures[0].tracks[0].stopped).toBe(true);
  });
});

describe("the sharer's side of the signalling", () => {
  test("a viewer that joins gets an offer over its own connection with every capture track", async () => {
    const { socket, viewer, captures, logged } = await sharingWithViewer();
    expect(logged()).toEqual(
      expect.arrayContaining(["[ScreenShare] Viewer joined: Боря", "[ScreenShare] Creating offer for viewer 11"]),
    );
    expect(viewer.configuration).toEqual({ iceServers: [] });
    expect(viewer.added).toEqual([{ track: captures[0].tracks[0], stream: captures[0] }]);
    expect(socket.sent("screen-share:offer")).toEqual([
      { targetUserId: 11, roomName: ROOM, offer: { type: "offer", sdp: viewer.localDescription!.sdp } },
    ]);
  });

  test("answer and candidates reach that viewer's connection; local candidates go to that viewer", async () => {
    const { socket, viewer, logged } = await sharingWithViewer();
    socket.fire("screen-share:answer", { fromUserId: 11, answer: { type: "answer", sdp: "a" } });
    expect(logged()).toContain("[ScreenShare] Received answer from 11");
    expect(viewer.remoteDescription).toEqual({ type: "answer", sdp: "a" });
    socket.fire("screen-share:ice-candidate", { fromUserId: 11, candidate: { candidate: "c1", sdpMid: "0" } });
    expect(viewer.candidates).toEqual([{ candidate: "c1", sdpMid: "0" }]);
    viewer.localCandidate("host-1");
    viewer.onicecandidate?.({ candidate: null });
    expect(socket.sent("screen-share:ice-candidate")).toEqual([
      { targetUserId: 11, candidate: { candidate: "host-1", sdpMid: "0", sdpMLineIndex: 0, usernameFragment: "uf" } },
    ]);
  });

  test("answers and candidates from peers without a connection are ignored", async () => {
    const { socket, viewer } = await sharingWithViewer();
    socket.fire("screen-share:answer", { fromUserId: 12, answer: { type: "answer", sdp: "x" } });
    socket.fire("screen-share:ice-candidate", { fromUserId: 12, candidate: { candidate: "c" } });
    expect(viewer.remoteDescription).toBeNull();
    expect(viewer.candidates).toEqual([]);
  });

  test("every viewer has a connection of its own; one asking again replaces and closes its old one", async () => {
    const { socket, connections } = await sharingWithViewer();
    socket.fire("screen-share:viewer-joined", { viewerId: 12, viewerUsername: "Вика" });
    socket.fire("screen-share:viewer-joined", { viewerId: 11, viewerUsername: "Боря" });
    await flush();
    expect(connections).toHaveLength(3);
    expect(connections.map((c) => c.closed)).toEqual([true, false, false]);
    expect(socket.sent("screen-share:offer").map((offer) => offer.targetUserId)).toEqual([11, 12, 11]);
  });

  test("no offer without a share or once the capture has ended", async () => {
    const idle = setup();
    idle.socket.fire("screen-share:viewer-joined", { viewerId: 11, viewerUsername: "Боря" });
    expect(idle.connections).toEqual([]);
    const ended = setup();
    await ended.share.startScreenShare();
    ended.captures[0].tracks[0].readyState = "ended";
    ended.socket.fire("screen-share:viewer-joined", { viewerId: 11, viewerUsername: "Боря" });
    expect(ended.connections).toEqual([]);
  });

  test("stop announces the end for the shared room and closes everything", async () => {
    const { share, socket, viewer, captures } = await sharingWithViewer();
    share.setRoom(OTHER_ROOM);
    share.stopScreenShare();
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
    expect(viewer.closed).toBe(true);
    expect(captures[0].tracks[0].stopped).toBe(true);
    expect(share.state).toEqual({
      isSharing: false,
      sharingRoom: null,
      remoteStream: null,
      sharerInfo: null,
      connectionState: "idle",
    });
    share.stopScreenShare();
    expect(socket.sent("screen-share:stop")).toHaveLength(1);
  });

  test("ending the capture through the system's own control stops the share like the button", async () => {
    const { share, socket, captures, viewer, logged } = await sharingWithViewer();
    captures[0].tracks[0].endFromOutside();
    expect(logged()).toContain("[ScreenShare] User stopped sharing via browser UI");
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
    expect(viewer.closed).toBe(true);
    expect(share.state.isSharing).toBe(false);
  });
});

describe("the viewer's side of the signalling", () => {
  test("an announced share in the active room is requested; another room's or the own is ignored", () => {
    const { share, socket, logged } = setup();
    socket.fire("screen-share:started", { ...ANNA, roomName: OTHER_ROOM });
    socket.fire("screen-share:started", { sharerId: ME, sharerUsername: "Я", roomName: ROOM });
    expect(share.state.sharerInfo).toBeNull();
    expect(socket.emitted).toEqual([]);
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    expect(logged()).toContain("[ScreenShare] Аня started sharing in room " + ROOM);
    expect(share.state.sharerInfo).toEqual(ANNA);
    expect(socket.emitted).toEqual([["screen-share:request-offer", { sharerId: 3, roomName: ROOM }]]);
  });

  test("the offer is answered over one connection and its first stream becomes the picture", async () => {
    const { share, socket, connection, stream, logged } = await watchingAnna();
    expect(logged()).toEqual(
      expect.arrayContaining(["[ScreenShare] Received offer from Аня", "[ScreenShare] Received remote track"]),
    );
    expect(connection.configuration).toEqual({ iceServers: [] });
    expect(connection.remoteDescription).toEqual({ type: "offer", sdp: "o" });
    expect(socket.sent("screen-share:answer")).toEqual([
      { targetUserId: 3, roomName: ROOM, answer: { type: "answer", sdp: connection.localDescription!.sdp } },
    ]);
    expect(share.state).toMatchObject({ remoteStream: stream, sharerInfo: ANNA, connectionState: "connecting" });
  });

  test("candidates go both ways between the viewer and the announced sharer only", async () => {
    const { socket, connection } = await watchingAnna();
    socket.fire("screen-share:ice-candidate", { fromUserId: 3, candidate: { candidate: "s1" } });
    socket.fire("screen-share:ice-candidate", { fromUserId: 4, candidate: { candidate: "intruder" } });
    expect(connection.candidates).toEqual([{ candidate: "s1" }]);
    connection.localCandidate("v1");
    expect(socket.sent("screen-share:ice-candidate").map((c) => [c.targetUserId, c.candidate.candidate])).toEqual([
      [3, "v1"],
    ]);
  });

  test("an offer from a player not announced in the active room opens nothing", async () => {
    const { share, socket, connections } = setup();
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: { type: "offer", sdp: "o" } });
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    socket.fire("screen-share:offer", { fromUserId: 4, fromUsername: "Гена", offer: { type: "offer", sdp: "o" } });
    await flush();
    expect(connections).toEqual([]);
    expect(share.state.sharerInfo).toEqual(ANNA);
  });

  test("a new offer from the sharer replaces the connection", async () => {
    const { socket, connection, connections } = await watchingAnna();
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: { type: "offer", sdp: "o2" } });
    await flush();
    expect(connection.closed).toBe(true);
    expect(connections).toHaveLength(2);
    expect(socket.sent("screen-share:answer")).toHaveLength(2);
  });

  test.each([
    ["connected", "connected"],
    ["failed", "failed"],
    ["disconnected", "connecting"],
  ])("connection state %s leaves the module %s, and both states are logged", async (state, expected) => {
    const { share, connection, logged } = await watchingAnna();
    connection.setConnectionState(state);
    connection.setIceState("checking");
    expect(share.state.connectionState).toBe(expected);
    expect(logged()).toEqual(
      expect.arrayContaining(["[ScreenShare] Connection state: " + state, "[ScreenShare] ICE state: checking"]),
    );
  });

  test("an offer that cannot be applied fails the connection without an answer", async () => {
    const { share, socket, logs } = setup({ failRemote: new Error("bad sdp") });
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: { type: "offer", sdp: "bad" } });
    await flush();
    expect(logs).toContainEqual(["Error", new Error("bad sdp")]);
    expect(share.state.connectionState).toBe("failed");
    expect(socket.sent("screen-share:answer")).toEqual([]);
  });

  test("the sharer's stop clears the picture; a stop about another sharer or room does not", async () => {
    const { share, socket, connection, logged } = await watchingAnna();
    socket.fire("screen-share:stopped", { sharerId: 4, roomName: ROOM });
    socket.fire("screen-share:stopped", { sharerId: 3, roomName: OTHER_ROOM });
    expect(share.state.remoteStream).not.toBeNull();
    socket.fire("screen-share:stopped", { sharerId: 3, roomName: ROOM });
    expect(logged()).toContain("[ScreenShare] Sharer stopped sharing in room " + ROOM);
    expect(connection.closed).toBe(true);
    expect(share.state).toMatchObject({ remoteStream: null, sharerInfo: null, connectionState: "idle" });
  });
});

describe("room changes and the end of the channel", () => {
  test("switching rooms closes the watched connection and keeps the own share in its room", async () => {
    const sharer = await sharingWithViewer();
    const watcher = await watchingAnna();
    for (const { share } of [sharer, watcher]) share.setRoom(OTHER_ROOM);
    expect(watcher.connection.closed).toBe(true);
    expect(watcher.share.state).toMatchObject({ remoteStream: null, sharerInfo: null, connectionState: "idle" });
    expect(sharer.viewer.closed).toBe(false);
    expect(sharer.share.state).toMatchObject({ isSharing: true, sharingRoom: ROOM, connectionState: "connected" });
    // A late candidate of the old picture finds no connection.
    watcher.socket.fire("screen-share:ice-candidate", { fromUserId: 3, candidate: { candidate: "late" } });
    expect(watcher.connection.candidates).toEqual([]);
  });

  test("a player may share in one room and watch in another", async () => {
    const { share, socket, connections } = await sharingWithViewer();
    share.setRoom(OTHER_ROOM);
    socket.fire("screen-share:started", { ...ANNA, roomName: OTHER_ROOM });
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: { type: "offer", sdp: "o" } });
    await flush();
    connections[1].ontrack?.({ streams: [new FakeStream()] });
    expect(share.state).toMatchObject({ isSharing: true, sharingRoom: ROOM, sharerInfo: ANNA });
    expect(share.state.remoteStream).not.toBeNull();
    expect(connections[0].closed).toBe(false);
  });

  test("messages are dropped while the channel is down, not sent later", async () => {
    const { share, socket } = await sharingWithViewer();
    socket.emitted.length = 0;
    socket.connected = false;
    socket.fire("screen-share:started", { ...ANNA, roomName: OTHER_ROOM });
    share.setRoom(OTHER_ROOM);
    socket.fire("screen-share:started", { ...ANNA, roomName: OTHER_ROOM });
    share.stopScreenShare();
    socket.connected = true;
    expect(socket.emitted).toEqual([]);
  });

  const cuts: Array<[string, (socket: FakeSocket, share: ScreenShare) => FakeSocket]> = [
    [
      "a lost connection",
      (socket) => ((socket.connected = false), socket.fire("disconnect", "transport close"), socket),
    ],
    [
      "a new channel handle",
      (_socket, share) => {
        const next = new FakeSocket();
        next.connected = false;
        share.attach(next);
        return next;
      },
    ],
  ];
  test.each(cuts)(
    "%s keeps the share and the picture; the share is announced again once the channel is up",
    async (_, cut) => {
      const sharer = await sharingWithViewer();
      const watcher = await watchingAnna();
      const sharerSocket = cut(sharer.socket, sharer.share);
      const watcherSocket = cut(watcher.socket, watcher.share);
      expect(sharer.viewer.closed).toBe(false);
      expect(sharer.captures[0].tracks[0].stopped).toBe(false);
      expect(watcher.connection.closed).toBe(false);
      expect(sharer.share.state).toMatchObject({ isSharing: true, sharingRoom: ROOM });
      expect(watcher.share.state.remoteStream).toBe(watcher.stream);
      for (const socket of [sharerSocket, watcherSocket]) {
        socket.connected = true;
        socket.emitted.length = 0;
      }
      sharer.share.connected();
      watcher.share.connected();
      expect(sharerSocket.sent("screen-share:start")).toEqual([{ roomName: ROOM }]);
      expect(watcherSocket.emitted).toEqual([]);
    },
  );

  test("sign-out or the end of the module closes the share and the picture", async () => {
    const sharer = await sharingWithViewer();
    const watcher = await watchingAnna();
    sharer.share.end();
    watcher.share.end();
    expect(sharer.viewer.closed).toBe(true);
    expect(sharer.captures[0].tracks[0].stopped).toBe(true);
    expect(watcher.connection.closed).toBe(true);
    for (const { share } of [sharer, watcher])
      expect(share.state).toMatchObject({ isSharing: false, remoteStream: null });
  });

  test("leaving the room shared in ends the share; leaving another room does not", async () => {
    const { share, socket, captures } = await sharingWithViewer();
    share.leftRoom(OTHER_ROOM);
    expect(share.state.isSharing).toBe(true);
    share.leftRoom(ROOM);
    expect(share.state.isSharing).toBe(false);
    expect(captures[0].tracks[0].stopped).toBe(true);
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
  });

  test.each([
    ["failed", "failed"],
    ["closed from the other side", "closed"],
  ])("a viewer whose connection %s is closed and forgotten", async (_, state) => {
    const { viewer, share, socket, connections } = await sharingWithViewer();
    viewer.connectionState = state as RTCPeerConnectionState;
    viewer.onconnectionstatechange?.();
    expect(viewer.closed).toBe(true);
    socket.fire("screen-share:answer", { fromUserId: 11, answer: { type: "answer", sdp: "a" } });
    expect(viewer.remoteDescription).toBeNull();
    expect(connections).toHaveLength(1);
    expect(share.state.isSharing).toBe(true);
  });

  test("a viewer the room reported and who has gone is closed; one not reported yet is kept", async () => {
    const { share, socket, connections } = await sharingWithViewer();
    socket.fire("screen-share:viewer-joined", { viewerId: 12, viewerUsername: "Вера" });
    await flush();
    const [boris, vera] = connections;
    share.keepViewers(new Set(["7", "11"]));
    expect([boris.closed, vera.closed]).toEqual([false, false]);
    share.keepViewers(new Set(["7"]));
    expect([boris.closed, vera.closed]).toEqual([true, false]);
  });

  test("the module's end announces a running share for its room while the channel is up", async () => {
    const { share, socket } = await sharingWithViewer();
    share.setRoom(OTHER_ROOM);
    share.end();
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
  });

  test("a replaced handle is no longer listened to; the new one is", () => {
    const { share, socket } = setup();
    const next = new FakeSocket();
    share.attach(next);
    expect(socket.listenerCount()).toBe(0);
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    expect(share.state.sharerInfo).toBeNull();
    next.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    expect(next.sent("screen-share:request-offer")).toHaveLength(1);
  });
});
