import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { TokenVerifier } from "livekit-server-sdk";
import { API_KEY, API_SECRET, FakeRoomService, sleep, TestClub } from "./helpers.ts";

const verifier = new TokenVerifier(API_KEY, API_SECRET);

describe("voice-room access and moderation", () => {
  let club: TestClub;
  let media: FakeRoomService;
  let owner: { token: string; id: number };
  let guest: { token: string; id: number };
  const ownRoom = () => `vede-room-${owner.id}`;

  before(async () => {
    media = await FakeRoomService.start();
    club = await TestClub.start({ mediaUrl: media.url, privateRoomLifetimeMs: 300 });
    owner = await club.signIn("Owner");
    guest = await club.signIn("Guest");
  });
  after(async () => {
    await club.close();
    await media.close();
  });

  const token = (who: { token: string }, room: string) =>
    club.request("POST", "/livekit/token", { token: who.token, body: { room } });

  test("a token joins, publishes, subscribes and sends data as the guest, named by nickname", async () => {
    const answer = await token(guest, ownRoom());
    assert.equal(answer.status, 200);
    assert.equal(answer.body.url, media.url);
    const claims = await verifier.verify(answer.body.token);
    assert.equal(claims.sub, String(guest.id));
    assert.equal(claims.name, "Guest");
    assert.deepEqual(
      { ...claims.video },
      { room: ownRoom(), roomJoin: true, canPublish: true, canSubscribe: true, canPublishData: true },
    );
  });

  test("refusals are told apart by status and text", async () => {
    await club.request("POST", "/users/status", { token: owner.token, body: { status: "dnd" } });
    const dnd = await token(guest, ownRoom());
    assert.equal(dnd.status, 403);
    assert.match(dnd.body.error, /Не беспокоить/);
    const self = await token(owner, ownRoom());
    assert.equal(self.status, 200, "do-not-disturb never keeps the owner out");
    await club.request("POST", "/users/status", { token: owner.token, body: { status: "online" } });

    const cases = [
      { room: "vede-room-99999", status: 404 },
      { room: "game-99999", status: 404 },
      { room: "vede-lfg-1", status: 404 },
      { room: "bad room name", status: 400 },
      { room: "", status: 400 },
      { room: 12, status: 400 },
    ];
    for (const { room, status } of cases) {
      const answer = await club.request("POST", "/livekit/token", { token: guest.token, body: { room } });
      assert.equal(answer.status, status, String(room));
      assert.equal(typeof answer.body.error, "string");
    }
  });

  test("kick bans the guest from that room until the owner clears the bans", async () => {
    media.participants.set(`${ownRoom()}/${guest.id}`, []);
    media.calls.length = 0;
    const kick = await club.request("POST", "/livekit/kick", {
      token: owner.token,
      body: { identity: String(guest.id), room: ownRoom() },
    });
    assert.equal(kick.status, 200);

    assert.equal(media.calls.length, 1);
    const [call] = media.calls;
    assert.equal(call.method, "RemoveParticipant");
    assert.deepEqual(call.body, { room: ownRoom(), identity: String(guest.id) });
    const admin = await verifier.verify(call.authorization!.replace(/^Bearer /, ""));
    assert.equal(admin.video?.roomAdmin, true);
    assert.equal(admin.video?.room, ownRoom());

    const banned = await token(guest, ownRoom());
    assert.equal(banned.status, 403);
    assert.match(banned.body.error, /запрещён/);

    const notOwner = await club.request("POST", "/livekit/clear-bans", {
      token: guest.token,
      body: { room: ownRoom() },
    });
    assert.equal(notOwner.status, 403);
    const clear = await club.request("POST", "/livekit/clear-bans", { token: owner.token, body: { room: ownRoom() } });
    assert.equal(clear.status, 200);
    assert.equal((await token(guest, ownRoom())).status, 200);
  });

  test("a kick the media server cannot carry out leaves no ban behind", async () => {
    media.down = true;
    try {
      const kick = await club.request("POST", "/livekit/kick", {
        token: owner.token,
        body: { identity: String(guest.id), room: ownRoom() },
      });
      assert.equal(kick.status, 502);
      assert.equal(kick.body.error, "Медиасервер недоступен");
    } finally {
      media.down = false;
    }
    assert.equal((await token(guest, ownRoom())).status, 200);
  });

  test("mute silences the participant's audio tracks and tells him who did it", async () => {
    const events = await club.connect(guest.token);
    media.participants.set(`${ownRoom()}/${guest.id}`, [
      { sid: "TR_mic", type: "AUDIO" },
      { sid: "TR_screen", type: "VIDEO" },
      { sid: "TR_old", type: "AUDIO", muted: true },
    ]);
    media.calls.length = 0;
    const mute = await club.request("POST", "/livekit/mute", {
      token: owner.token,
      body: { identity: String(guest.id), room: ownRoom() },
    });
    assert.equal(mute.status, 200);
    assert.deepEqual(
      media.calls.map((c) => [c.method, c.body.trackSid ?? null, c.body.muted ?? null]),
      [
        ["GetParticipant", null, null],
        ["MutePublishedTrack", "TR_mic", true],
      ],
    );
    assert.deepEqual(await events.next("room:muted"), { by: "Owner" });

    const absent = await club.request("POST", "/livekit/mute", {
      token: owner.token,
      body: { identity: "424242", room: ownRoom() },
    });
    assert.equal(absent.status, 404);
    assert.equal(absent.body.error, "Участник не найден в комнате");
  });

  const forbidden = [
    {
      case: "kick by someone who does not own the room",
      path: "/livekit/kick",
      who: "guest",
      identity: "owner",
      status: 403,
    },
    {
      case: "mute by someone who does not own the room",
      path: "/livekit/mute",
      who: "guest",
      identity: "owner",
      status: 403,
    },
    { case: "kick of oneself", path: "/livekit/kick", who: "owner", identity: "owner", status: 400 },
    { case: "kick without an identity", path: "/livekit/kick", who: "owner", identity: null, status: 400 },
  ] as const;
  for (const c of forbidden) {
    test(`refuses a ${c.case}`, async () => {
      const who = c.who === "owner" ? owner : guest;
      const identity = c.identity === null ? undefined : String(c.identity === "owner" ? owner.id : guest.id);
      media.calls.length = 0;
      const answer = await club.request("POST", c.path, { token: who.token, body: { identity, room: ownRoom() } });
      assert.equal(answer.status, c.status);
      assert.equal(typeof answer.body.error, "string");
      assert.equal(media.calls.length, 0, "the media server is not asked");
    });
  }

  test("a private room belongs to whoever asked first and lives while someone was in it lately", async () => {
    const room = "vede-custom-abc123";
    assert.equal((await club.request("GET", `/private-room/status/${room}`)).body.exists, false);
    assert.equal((await token(owner, room)).status, 200);
    const status = await club.request("GET", `/private-room/status/${room}`);
    assert.equal(status.body.exists, true);
    assert.equal(status.body.participant_count, 0);
    assert.ok(status.body.time_remaining_ms > 0 && status.body.time_remaining_ms <= 300);

    // Only its creator moderates it.
    const byJoiner = await club.request("POST", "/livekit/kick", {
      token: guest.token,
      body: { identity: String(owner.id), room },
    });
    assert.equal(byJoiner.status, 403);

    // Being in it keeps it alive past its lifetime.
    const events = await club.connect(guest.token);
    assert.equal((await token(guest, room)).status, 200);
    events.emit("voice-room-joined", { roomName: room, participantCount: 1 });
    await events.settle();
    await sleep(400);
    const occupied = await club.request("GET", `/private-room/status/${room}`);
    assert.deepEqual(occupied.body, { exists: true, participant_count: 1, time_remaining_ms: null, status: "open" });

    events.emit("voice-room-left", { roomName: room, participantCount: 0 });
    await events.settle();
    await sleep(400);
    assert.equal((await club.request("GET", `/private-room/status/${room}`)).body.exists, false);
    const gone = await token(owner, room);
    assert.equal(gone.status, 404);
  });

  test("occupancy is what the media server lists, whatever a client reports; its report only when it cannot say", async () => {
    const room = ownRoom();
    const observer = await club.connect(owner.token);
    const events = await club.connect(guest.token);
    assert.equal((await token(guest, room)).status, 200);
    media.participants.set(`${room}/${owner.id}`, []);
    media.participants.set(`${room}/${guest.id}`, []);

    const cases: { report: [string, number]; down?: boolean; count: number }[] = [
      // The owner and the guest are listed: a claim of 40 counts 2.
      { report: ["voice-room-joined", 40], count: 2 },
      // Leaving, the guest is counted out even while the media server still lists him.
      { report: ["voice-room-left", 7], count: 1 },
      // A media server that cannot be asked leaves the client's word.
      { report: ["voice-room-joined", 3], down: true, count: 3 },
    ];
    for (const { report, down, count } of cases) {
      media.down = down ?? false;
      const [event, participantCount] = report;
      const settled = observer.next(
        "room-participants-update",
        (update) => update.roomName === room && update.participantCount === count,
      );
      events.emit(event, { roomName: room, participantCount });
      await settled;
      await observer.settle();
      const counts = observer
        .all("room-participants-update")
        .filter((update) => update.roomName === room)
        .map((update) => update.participantCount);
      // On the way there the count may pass what the reporter's own arrival or departure makes it; never the claim.
      if (participantCount !== count)
        assert.ok(!counts.includes(participantCount), `${event} ${participantCount}: ${counts}`);
      // Consumed, so that the next case sees only its own.
      for (let left = observer.all("room-participants-update").length; left > 0; left--)
        await observer.next("room-participants-update");
    }
    media.down = false;
    media.participants.clear();
    events.emit("voice-room-left", { roomName: room, participantCount: 0 });
    await events.settle();
  });

  test("a guest is in the room as soon as he reports it, while the room listing is still to answer", async () => {
    const room = ownRoom();
    const events = await club.connect(guest.token);
    assert.equal((await token(guest, room)).status, 200);
    media.listingDelayMs = 1000;
    try {
      const refused = events
        .next("screen-share:rejected", () => true, 500)
        .then(
          (payload) => payload,
          () => null,
        );
      events.emit("voice-room-joined", { roomName: room, participantCount: 1 });
      events.emit("screen-share:start", { roomName: room });
      assert.equal(await refused, null, "the share was refused as not in the room");
    } finally {
      media.listingDelayMs = 0;
      events.emit("screen-share:stop", { roomName: room });
      events.emit("voice-room-left", { roomName: room, participantCount: 0 });
      await events.settle();
    }
  });
});
