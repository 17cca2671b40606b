import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { io } from "socket.io-client";
import { TestClub, type Events } from "./helpers.ts";

describe("realtime channel: handshake, presence and room occupancy", () => {
  let club: TestClub;

  before(async () => {
    club = await TestClub.start({ seats: { "1111222233334444": "ПК-3" } });
  });
  after(() => club.close());

  test("a handshake without a known token is refused", async () => {
    for (const auth of [{}, { token: "forged" }, { token: 5 }]) {
      const socket = io(club.server.url, {
        path: "/socket.io",
        auth,
        transports: ["websocket"],
        reconnection: false,
        forceNew: true,
      });
      const error = await new Promise<Error>((resolve) => socket.once("connect_error", resolve));
      assert.equal(error.message, "unauthorized", JSON.stringify(auth));
      socket.disconnect();
    }
  });

  test("presence: snapshot on connect, status events, members with PC labels, counts; invisible guests are hidden", async () => {
    const ann = await club.signIn("Ann", "1111222233334444");
    const ben = await club.signIn("Ben");
    const annEvents = await club.connect(ann.token);
    assert.deepEqual(await annEvents.next("vede-members-snapshot"), { members: [] });
    assert.deepEqual(await annEvents.next("vede-online-count-update"), { count: 1 });

    const benEvents = await club.connect(ben.token);
    assert.deepEqual(await benEvents.next("vede-members-snapshot"), {
      members: [{ id: ann.id, nickname: "Ann", status: "online" }],
    });
    assert.deepEqual(await annEvents.next("vede-member-status"), {
      guestId: ben.id,
      nickname: "Ben",
      status: "online",
      isOnline: true,
    });
    assert.deepEqual(await annEvents.next("online-count-update", (p) => p.count === 2), { count: 2 });

    const members = await club.request("GET", "/clubs/members", { token: ben.token });
    assert.deepEqual(members.body, { members: [{ id: ann.id, nickname: "Ann", status: "online", pcNumber: "ПК-3" }] });
    assert.deepEqual((await club.request("GET", "/clubs/online", { token: ben.token })).body, { online: 2 });

    await club.request("POST", "/users/status", { token: ben.token, body: { status: "dnd" } });
    assert.deepEqual(await annEvents.next("vede-member-status"), {
      guestId: ben.id,
      nickname: "Ben",
      status: "dnd",
      isOnline: true,
    });

    await club.request("POST", "/users/status", { token: ben.token, body: { status: "invisible" } });
    assert.equal((await annEvents.next("vede-member-status")).isOnline, false);
    assert.deepEqual((await club.request("GET", "/clubs/members", { token: ann.token })).body, { members: [] });
    assert.deepEqual((await club.request("GET", "/clubs/online", { token: ann.token })).body, { online: 1 });

    await club.request("POST", "/users/status", { token: ben.token, body: { status: "online" } });
    assert.equal((await annEvents.next("vede-member-status")).isOnline, true);

    benEvents.socket.disconnect();
    assert.deepEqual(await annEvents.next("vede-member-status", (p) => !p.isOnline), {
      guestId: ben.id,
      nickname: "Ben",
      status: "offline",
      isOnline: false,
    });
    assert.deepEqual(await annEvents.next("vede-online-count-update", (p) => p.count === 1), { count: 1 });
    annEvents.socket.disconnect();
  });

  test("occupancy reports reach the clients outside the room; a lost connection is reported as a departure", async () => {
    const host = await club.signIn("Host");
    const visitor = await club.signIn("Visitor");
    const outsider = await club.signIn("Outsider");
    const room = `vede-room-${host.id}`;
    const [hostEvents, visitorEvents, outsiderEvents] = await Promise.all(
      [host, visitor, outsider].map((g) => club.connect(g.token)),
    );
    for (const who of [host, visitor])
      await club.request("POST", "/livekit/token", { token: who.token, body: { room } });

    hostEvents.emit("voice-room-joined", { roomName: room, participantCount: 1 });
    assert.deepEqual(await outsiderEvents.next("room-participants-update"), { roomName: room, participantCount: 1 });
    visitorEvents.emit("voice-room-joined", { roomName: room, participantCount: 2 });
    assert.deepEqual(await outsiderEvents.next("room-participants-update"), { roomName: room, participantCount: 2 });
    // Speaker changes repeat the same count: nothing new to tell.
    hostEvents.emit("voice-room-joined", { roomName: room, participantCount: 2 });
    await hostEvents.settle();
    await outsiderEvents.settle();
    assert.equal(outsiderEvents.all("room-participants-update").length, 0);
    assert.equal(
      hostEvents.all("room-participants-update").length,
      0,
      "people in the room are not told their own room's count",
    );

    // A report for a room without a token is not believed.
    const watcher = await club.connect((await club.signIn("Watcher")).token);
    outsiderEvents.emit("voice-room-joined", { roomName: room, participantCount: 3 });
    await outsiderEvents.settle();
    await watcher.settle();
    assert.equal(watcher.all("room-participants-update").length, 0);

    visitorEvents.socket.disconnect();
    assert.deepEqual(await outsiderEvents.next("room-user-disconnected"), { username: "Visitor", roomName: room });
    assert.deepEqual(await outsiderEvents.next("room-participants-update"), { roomName: room, participantCount: 1 });

    hostEvents.emit("voice-room-left", { roomName: room, participantCount: 0 });
    assert.deepEqual(await hostEvents.next("room-participants-update"), { roomName: room, participantCount: 0 });
    assert.deepEqual(await outsiderEvents.next("room-participants-update"), { roomName: room, participantCount: 0 });
  });

  test("malformed realtime payloads are ignored and the connection stays usable", async () => {
    const guest = await club.signIn("Noisy");
    const events = await club.connect(guest.token);
    for (const [event, payload] of [
      ["voice-room-joined", null],
      ["voice-room-joined", { roomName: "x y", participantCount: 1 }],
      ["voice-room-joined", { roomName: `vede-room-${guest.id}`, participantCount: -1 }],
      ["screen-share:start", "nope"],
      ["screen-share:offer", { targetUserId: "abc", offer: {} }],
      ["screen-share:ice-candidate", { targetUserId: 1, candidate: { candidate: 5 } }],
    ] as const) {
      events.emit(event, payload);
    }
    await events.settle();
    assert.ok(events.socket.connected);
  });
});

describe("screen-share relay", () => {
  let club: TestClub;
  const room = "vede-custom-share1";
  const people: Record<"sharer" | "viewer" | "rival" | "stranger", { id: number; events: Events }> = {} as never;

  before(async () => {
    club = await TestClub.start();
    for (const name of ["sharer", "viewer", "rival", "stranger"] as const) {
      const guest = await club.signIn(name);
      const events = await club.connect(guest.token);
      people[name] = { id: guest.id, events };
      if (name === "stranger") continue;
      await club.request("POST", "/livekit/token", { token: guest.token, body: { room } });
      events.emit("voice-room-joined", { roomName: room, participantCount: 3 });
      await events.settle();
    }
  });
  after(() => club.close());

  test("start is announced to the room, a second sharer is rejected, and a latecomer learns of the share", async () => {
    const { sharer, viewer, rival, stranger } = people;
    sharer.events.emit("screen-share:start", { roomName: room });
    const started = { sharerId: sharer.id, sharerUsername: "sharer", roomName: room };
    assert.deepEqual(await viewer.events.next("screen-share:started"), started);
    assert.deepEqual(await rival.events.next("screen-share:started"), started);

    rival.events.emit("screen-share:start", { roomName: room });
    assert.deepEqual(await rival.events.next("screen-share:rejected"), {
      roomName: room,
      reason: "already_sharing",
      existingSharerUsername: "sharer",
    });

    const latecomer = await club.signIn("latecomer");
    const latecomerEvents = await club.connect(latecomer.token);
    await club.request("POST", "/livekit/token", { token: latecomer.token, body: { room } });
    latecomerEvents.emit("voice-room-joined", { roomName: room, participantCount: 4 });
    assert.deepEqual(await latecomerEvents.next("screen-share:started"), started);

    stranger.events.emit("screen-share:start", { roomName: room });
    assert.equal((await stranger.events.next("screen-share:rejected")).reason, "not_in_room");
    await sharer.events.settle();
    await stranger.events.settle();
    assert.equal(sharer.events.all("screen-share:started").length, 0, "the sharer is not told of his own share");
    assert.equal(stranger.events.all("screen-share:started").length, 0, "people outside the room are not told");
  });

  test("offers, answers and candidates go only between a sharer and the viewers that asked", async () => {
    const { sharer, viewer, stranger } = people;
    // Unasked: the stranger may not push an offer to the viewer, nor the sharer to the stranger.
    stranger.events.emit("screen-share:offer", {
      targetUserId: viewer.id,
      roomName: room,
      offer: { type: "offer", sdp: "v=0 forged" },
    });
    sharer.events.emit("screen-share:offer", {
      targetUserId: stranger.id,
      roomName: room,
      offer: { type: "offer", sdp: "v=0 unasked" },
    });
    stranger.events.emit("screen-share:request-offer", { sharerId: sharer.id, roomName: room });

    viewer.events.emit("screen-share:request-offer", { sharerId: sharer.id, roomName: room });
    assert.deepEqual(await sharer.events.next("screen-share:viewer-joined"), {
      viewerId: viewer.id,
      viewerUsername: "viewer",
    });

    sharer.events.emit("screen-share:offer", {
      targetUserId: viewer.id,
      roomName: room,
      offer: { type: "offer", sdp: "v=0 offer", extra: 1 },
    });
    assert.deepEqual(await viewer.events.next("screen-share:offer"), {
      fromUserId: sharer.id,
      fromUsername: "sharer",
      offer: { type: "offer", sdp: "v=0 offer" },
    });

    viewer.events.emit("screen-share:answer", {
      targetUserId: sharer.id,
      roomName: room,
      answer: { type: "answer", sdp: "v=0 answer" },
    });
    assert.deepEqual(await sharer.events.next("screen-share:answer"), {
      fromUserId: viewer.id,
      answer: { type: "answer", sdp: "v=0 answer" },
    });

    const candidate = {
      candidate: "candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host",
      sdpMid: "0",
      sdpMLineIndex: 0,
      usernameFragment: "abcd",
    };
    viewer.events.emit("screen-share:ice-candidate", { targetUserId: sharer.id, candidate });
    assert.deepEqual(await sharer.events.next("screen-share:ice-candidate"), { fromUserId: viewer.id, candidate });
    sharer.events.emit("screen-share:ice-candidate", { targetUserId: viewer.id, candidate });
    assert.deepEqual(await viewer.events.next("screen-share:ice-candidate"), { fromUserId: sharer.id, candidate });

    for (const who of [stranger, sharer, viewer]) await who.events.settle();
    assert.equal(viewer.events.all("screen-share:offer").length, 0, "the forged offer never arrived");
    assert.equal(stranger.events.all("screen-share:offer").length, 0);
    assert.equal(sharer.events.all("screen-share:viewer-joined").length, 0, "only viewers in the room are announced");
  });

  test("stop is announced; a sharer whose connection drops stops too", async () => {
    const { sharer, viewer, rival } = people;
    sharer.events.emit("screen-share:stop", { roomName: room });
    assert.deepEqual(await viewer.events.next("screen-share:stopped"), { sharerId: sharer.id, roomName: room });

    rival.events.emit("screen-share:start", { roomName: room });
    assert.deepEqual(await viewer.events.next("screen-share:started"), {
      sharerId: rival.id,
      sharerUsername: "rival",
      roomName: room,
    });
    rival.events.socket.disconnect();
    assert.deepEqual(await viewer.events.next("screen-share:stopped"), { sharerId: rival.id, roomName: room });
    assert.deepEqual(await sharer.events.next("screen-share:stopped", (p) => p.sharerId === rival.id), {
      sharerId: rival.id,
      roomName: room,
    });
  });
});
