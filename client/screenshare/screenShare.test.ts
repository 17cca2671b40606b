import { describe, expect, test, vi } from "vitest";
import { CAPTURE_CONSTRAINTS, MAX_VIEWERS, ScreenShare, type StartResult } from "./screenShare";
import { PRESENCE_WAIT_MS } from "./waiting";
import {
  AUDIO_SECTION,
  DATA_SECTION,
  FakePeerConnection,
  FakeSocket,
  FakeStream,
  ManualTimers,
  sessionDescription,
} from "./testing";

const ROOM = "vede-custom-abc123";
const OTHER_ROOM = "vede-room-9";
const ME = 7;
const ANNA = { sharerId: 3, sharerUsername: "Аня" };
const OFFER = sessionDescription("offer");
const ANSWER = sessionDescription("answer");
/** Who the voice connection reports in the room: the player, Аня, Боря (11) and Вера (12). */
const PEOPLE = new Set(["7", "3", "11", "12"]);

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(
  options: {
    guestId?: number | null;
    room?: string | null;
    failRemote?: Error;
    people?: ReadonlySet<string> | null;
  } = {},
) {
  const socket = new FakeSocket();
  const timers = new ManualTimers();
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
    timers,
  });
  share.attach(socket);
  const room = options.room === undefined ? ROOM : options.room;
  share.setRoom(room);
  share.setPresence(room, options.people === undefined ? PEOPLE : options.people);
  const logged = () => logs.map((args) => args.map(String).join(" "));
  return { share, socket, connections, logs, logged, captures, getDisplayMedia, timers };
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
  ctx.socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: OFFER });
  await flush();
  const connection = ctx.connections[0];
  const stream = new FakeStream();
  connection.receiveTrack(stream);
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
    socket.fire("screen-share:answer", { fromUserId: 11, answer: ANSWER });
    expect(logged()).toContain("[ScreenShare] Received answer from 11");
    expect(viewer.remoteDescription).toEqual(ANSWER);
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
    socket.fire("screen-share:answer", { fromUserId: 12, answer: ANSWER });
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
      viewerCount: 0,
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
    expect(connection.remoteDescription).toEqual(OFFER);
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
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: OFFER });
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    socket.fire("screen-share:offer", { fromUserId: 4, fromUsername: "Гена", offer: OFFER });
    await flush();
    expect(connections).toEqual([]);
    expect(share.state.sharerInfo).toEqual(ANNA);
  });

  test("a new offer from the sharer replaces the connection", async () => {
    const { socket, connection, connections } = await watchingAnna();
    socket.fire("screen-share:offer", {
      fromUserId: 3,
      fromUsername: "Аня",
      offer: sessionDescription("offer", ["a=ssrc:1 cname:x"]),
    });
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
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: OFFER });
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
    share.setPresence(OTHER_ROOM, new Set(["7", "3"]));
    socket.fire("screen-share:started", { ...ANNA, roomName: OTHER_ROOM });
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: OFFER });
    await flush();
    connections[1].receiveTrack(new FakeStream());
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
    socket.fire("screen-share:answer", { fromUserId: 11, answer: ANSWER });
    expect(viewer.remoteDescription).toBeNull();
    expect(connections).toHaveLength(1);
    expect(share.state.isSharing).toBe(true);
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

describe("the picture goes only between two people in the LiveKit room", () => {
  const joined = (socket: FakeSocket, viewerId: number, viewerUsername = "Гость " + viewerId) =>
    socket.fire("screen-share:viewer-joined", { viewerId, viewerUsername });
  const offeredTo = (socket: FakeSocket) => socket.sent("screen-share:offer").map((offer) => offer.targetUserId);

  test("a viewer the room has not reported gets his offer once it does, within the wait", async () => {
    const { share, socket, timers } = setup();
    await share.startScreenShare();
    joined(socket, 20);
    await flush();
    expect(offeredTo(socket)).toEqual([]);
    timers.advance(PRESENCE_WAIT_MS - 1);
    share.setPresence(ROOM, new Set([...PEOPLE, "20"]));
    await flush();
    expect(offeredTo(socket)).toEqual([20]);
  });

  test("one who never shows up in the room gets nothing, and the lapse is logged", async () => {
    const { share, socket, timers, logged } = setup();
    await share.startScreenShare();
    joined(socket, 20);
    timers.advance(PRESENCE_WAIT_MS);
    expect(logged()).toContain("[ScreenShare] No offer for viewer 20: not in the room");
    share.setPresence(ROOM, new Set([...PEOPLE, "20"]));
    await flush();
    expect(offeredTo(socket)).toEqual([]);
    expect(timers.pending).toBe(0);
  });

  test.each<[string, ReadonlySet<string> | null, string | null]>([
    ["the room's identities are not user ids", null, ROOM],
    ["the player is in another room than the one he shares in", PEOPLE, OTHER_ROOM],
  ])("nobody new gets an offer while %s", async (_, people, activeRoom) => {
    const { share, socket, connections } = await sharingWithViewer();
    share.setRoom(activeRoom);
    share.setPresence(activeRoom, people);
    joined(socket, 12);
    await flush();
    expect(offeredTo(socket)).toEqual([11]);
    // Nobody is known to have gone either: the viewer already watching keeps his picture.
    expect(connections[0].closed).toBe(false);
  });

  test("a viewer who leaves the room loses his connection; asking again gets him nothing", async () => {
    const { share, socket, viewer, logged } = await sharingWithViewer();
    share.setPresence(ROOM, new Set(["7", "3"]));
    expect(viewer.closed).toBe(true);
    expect(logged()).toContain("[ScreenShare] Viewer left the room: 11");
    joined(socket, 11);
    await flush();
    expect(offeredTo(socket)).toEqual([11]);
  });

  test(`at most ${MAX_VIEWERS} viewers: the next waits for a place, one asking again keeps his`, async () => {
    const everyone = new Set(["7", ...Array.from({ length: MAX_VIEWERS + 1 }, (_, i) => String(20 + i))]);
    const { share, socket, connections, timers, logged } = setup({ people: everyone });
    await share.startScreenShare();
    for (let i = 0; i <= MAX_VIEWERS; i += 1) joined(socket, 20 + i);
    await flush();
    joined(socket, 20);
    await flush();
    const last = 20 + MAX_VIEWERS;
    expect(offeredTo(socket)).toEqual([...Array.from({ length: MAX_VIEWERS }, (_, i) => 20 + i), 20]);
    // Viewer 21 leaves the room: his place goes to the one waiting.
    everyone.delete("21");
    share.setPresence(ROOM, new Set(everyone));
    await flush();
    expect(offeredTo(socket).slice(-1)).toEqual([last]);
    expect(connections.filter((connection) => !connection.closed)).toHaveLength(MAX_VIEWERS);
    joined(socket, 40);
    timers.advance(PRESENCE_WAIT_MS);
    expect(logged()).toContain(`[ScreenShare] No offer for viewer 40: not in the room`);
  });

  test("a full share logs why a waiting viewer got nothing", async () => {
    const everyone = new Set(["7", ...Array.from({ length: MAX_VIEWERS + 1 }, (_, i) => String(20 + i))]);
    const { share, socket, timers, logged } = setup({ people: everyone });
    await share.startScreenShare();
    for (let i = 0; i <= MAX_VIEWERS; i += 1) joined(socket, 20 + i);
    timers.advance(PRESENCE_WAIT_MS);
    expect(logged()).toContain(`[ScreenShare] No offer for viewer ${20 + MAX_VIEWERS}: ${MAX_VIEWERS} viewers watch`);
  });

  test("the count is of viewers whose connection is up", async () => {
    const { share, socket, connections } = await sharingWithViewer();
    joined(socket, 12);
    await flush();
    const [boris, vera] = connections;
    expect(share.state.viewerCount).toBe(0);
    boris.setConnectionState("connected");
    vera.setConnectionState("connected");
    expect(share.state.viewerCount).toBe(2);
    vera.setConnectionState("failed");
    expect(share.state.viewerCount).toBe(1);
    share.setPresence(ROOM, new Set(["7"]));
    expect(share.state.viewerCount).toBe(0);
    joined(socket, 11);
    share.stopScreenShare();
    expect(share.state.viewerCount).toBe(0);
  });

  test("an answer that is not one video section closes that viewer's connection", async () => {
    const { socket, viewer, logged } = await sharingWithViewer();
    socket.fire("screen-share:answer", { fromUserId: 11, answer: sessionDescription("answer", DATA_SECTION) });
    expect(viewer.remoteDescription).toBeNull();
    expect(viewer.closed).toBe(true);
    expect(logged()).toContain("[ScreenShare] Answer refused: 2 media sections");
  });

  test("the announced sharer is asked for his picture only once he is seen in the room", () => {
    const { share, socket, timers, logged } = setup({ people: new Set(["7"]) });
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    expect(share.state.sharerInfo).toEqual(ANNA);
    expect(socket.sent("screen-share:request-offer")).toEqual([]);
    share.setPresence(ROOM, new Set(["7", "3"]));
    expect(socket.sent("screen-share:request-offer")).toEqual([{ sharerId: 3, roomName: ROOM }]);
    share.setPresence(ROOM, new Set(["7", "3", "11"]));
    expect(socket.sent("screen-share:request-offer")).toHaveLength(1);

    socket.fire("screen-share:started", { sharerId: 4, sharerUsername: "Гена", roomName: ROOM });
    timers.advance(PRESENCE_WAIT_MS);
    expect(logged()).toContain("[ScreenShare] Not asking Гена for the picture: not in the room");
    share.setPresence(ROOM, new Set(["7", "3", "4"]));
    expect(socket.sent("screen-share:request-offer")).toHaveLength(1);
  });

  test("an offer from the announced sharer who is not in the room opens nothing", async () => {
    const { share, socket, connections, logged } = setup();
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    share.setPresence(ROOM, new Set(["7"]));
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer: OFFER });
    await flush();
    expect(connections).toEqual([]);
    expect(logged()).toContain("[ScreenShare] Offer refused: Аня is not in the room");
  });

  const big = sessionDescription(
    "offer",
    Array.from({ length: 1500 }, (_, i) => "a=x-filler:" + i),
  );
  test.each<[string, unknown, string]>([
    ["a data section", sessionDescription("offer", DATA_SECTION), "2 media sections"],
    ["an audio section", sessionDescription("offer", AUDIO_SECTION), "2 media sections"],
    [
      "a second video section",
      sessionDescription("offer", ["m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:1"]),
      "2 media sections",
    ],
    ["only an audio section", { type: "offer", sdp: OFFER.sdp!.replace("m=video", "m=audio") }, 'a section of "audio"'],
    ["no section", { type: "offer", sdp: "v=0\r\ns=-\r\n" }, "0 media sections"],
    [
      "video over a data transport",
      { type: "offer", sdp: OFFER.sdp!.replace("UDP/TLS/RTP/SAVPF", "UDP/DTLS/SCTP") },
      'a video section over "UDP/DTLS/SCTP"',
    ],
    ["90 KB", big, big.sdp!.length + " characters"],
    ["an answer's type", { ...ANSWER }, "not an offer"],
    ["no text", { type: "offer", sdp: 42 }, "no session description"],
    ["letters beyond ASCII", { type: "offer", sdp: OFFER.sdp + "a=x:é\r\n" }, "characters beyond printable ASCII"],
  ])("an offer with %s opens no connection and is logged", async (_, offer, reason) => {
    const { socket, connections, logged } = setup();
    socket.fire("screen-share:started", { ...ANNA, roomName: ROOM });
    socket.fire("screen-share:offer", { fromUserId: 3, fromUsername: "Аня", offer });
    await flush();
    expect(connections).toEqual([]);
    expect(socket.sent("screen-share:answer")).toEqual([]);
    expect(logged()).toContain("[ScreenShare] Offer refused: " + reason);
  });

  test("a later offer that adds anything ends the picture; the share stays announced", async () => {
    const { share, socket, connection, connections } = await watchingAnna();
    socket.fire("screen-share:offer", {
      fromUserId: 3,
      fromUsername: "Аня",
      offer: sessionDescription("offer", AUDIO_SECTION),
    });
    await flush();
    expect(connection.closed).toBe(true);
    expect(connections).toHaveLength(1);
    expect(share.state).toMatchObject({ remoteStream: null, sharerInfo: ANNA, connectionState: "failed" });
  });

  test.each<[string, (connection: FakePeerConnection) => void, string]>([
    ["an audio track", (c) => c.receiveTrack(new FakeStream(), "audio"), "its connection carried a audio track more"],
    ["a second video track", (c) => c.receiveTrack(new FakeStream()), "its connection carried a video track more"],
    ["a data channel", (c) => c.ondatachannel?.(), "its connection opened a data channel"],
  ])("%s on the picture's connection closes it", async (_, add, why) => {
    const { share, connection, logged } = await watchingAnna();
    add(connection);
    expect(connection.closed).toBe(true);
    expect(share.state).toMatchObject({ remoteStream: null, connectionState: "failed" });
    expect(logged()).toContain("[ScreenShare] Picture closed: " + why);
  });

  test("candidates out of shape are refused, and a peer's candidates stop at the limit", async () => {
    const { socket, connection, logged } = await watchingAnna();
    socket.fire("screen-share:ice-candidate", { fromUserId: 3, candidate: { candidate: "x".repeat(2000) } });
    socket.fire("screen-share:ice-candidate", { fromUserId: 3, candidate: { candidate: "c", sdpMLineIndex: 1 } });
    expect(connection.candidates).toEqual([]);
    expect(logged()).toContain("[ScreenShare] Candidate refused: a candidate of another section");
    for (let i = 0; i < 100; i += 1)
      socket.fire("screen-share:ice-candidate", { fromUserId: 3, candidate: { candidate: "c" + i, sdpMid: "0" } });
    expect(connection.candidates).toHaveLength(64);
  });
});
