// RoomService calls through the real RoomServiceClient of livekit-server-sdk.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { AddTrackRequest, TrackSource, TrackType } from "@livekit/protocol";
import { RoomServiceClient, TwirpError } from "livekit-server-sdk";
import { SignalClient } from "./support/signal-client.ts";
import { useServer } from "./support/server.ts";
import { API_KEY, API_SECRET, adminToken, joinToken, signRaw } from "./support/tokens.ts";

const ROOM = "vede-room-twirp";

describe("RoomService", () => {
  const context = useServer();
  let publisher: SignalClient;
  let publisherToken: string;
  let trackSid: string;
  const service = () => new RoomServiceClient(context.httpUrl, API_KEY, API_SECRET);

  before(async () => {
    publisherToken = await joinToken(ROOM, "owner");
    publisher = await SignalClient.connect(context.server.url, publisherToken);
    await publisher.next("join");
    publisher.send({
      case: "addTrack",
      value: new AddTrackRequest({
        cid: "mic-1",
        name: "microphone",
        type: TrackType.AUDIO,
        source: TrackSource.MICROPHONE,
      }),
    });
    trackSid = (await publisher.next("trackPublished")).track!.sid;
  });
  after(() => publisher.close());

  it("looks a participant up with its published tracks", async () => {
    const participant = await service().getParticipant(ROOM, "owner");
    assert.equal(participant.identity, "owner");
    assert.deepEqual(
      participant.tracks.map((t) => [t.sid, t.type, t.muted]),
      [[trackSid, TrackType.AUDIO, false]],
    );
  });

  it("mutes a published track: the publisher is told, the track comes back muted", async () => {
    const track = await service().mutePublishedTrack(ROOM, "owner", trackSid, true);
    assert.equal(track.sid, trackSid);
    assert.equal(track.muted, true);
    await publisher.next("mute", (m) => m.sid === trackSid && m.muted);
  });

  it("unmutes it again (the request leaves out `muted`)", async () => {
    const track = await service().mutePublishedTrack(ROOM, "owner", trackSid, false);
    assert.equal(track.muted, false);
    await publisher.next("mute", (m) => m.sid === trackSid && !m.muted);
  });

  it("lists the rooms with their occupancy, and a room's participants", async () => {
    const rooms = await service().listRooms();
    assert.deepEqual(
      rooms.map((room) => [room.name, room.numParticipants, room.numPublishers]),
      [[ROOM, 1, 1]],
    );
    assert.deepEqual(await service().listRooms(["vede-room-none"]), []);
    assert.deepEqual(
      (await service().listParticipants(ROOM)).map((p) => p.identity),
      ["owner"],
    );
    assert.deepEqual(await service().listParticipants("vede-room-none"), []);
  });

  // The real server's answers, code for code (its texts too, but for a token it cannot verify, which it repeats).
  const REFUSALS: { title: string; call: () => Promise<unknown>; status: number; code: string | undefined }[] = [
    {
      title: "muting someone who is not in the room",
      call: () => service().mutePublishedTrack(ROOM, "nobody", "TR_x", true),
      status: 503,
      code: "unavailable",
    },
    {
      title: "an unknown track",
      call: () => service().mutePublishedTrack(ROOM, "owner", "TR_unknown", true),
      status: 404,
      code: "not_found",
    },
    {
      title: "looking up an unknown identity",
      call: () => service().getParticipant(ROOM, "nobody"),
      status: 404,
      code: "not_found",
    },
    {
      title: "removing an unknown identity",
      call: () => service().removeParticipant(ROOM, "nobody"),
      status: 404,
      code: "not_found",
    },
    {
      title: "an unknown room",
      call: () => service().removeParticipant("vede-room-none", "owner"),
      status: 404,
      code: "not_found",
    },
    {
      title: "a wrong API secret",
      call: () =>
        new RoomServiceClient(context.httpUrl, API_KEY, "wrong-secret-0123456789-0123456789").removeParticipant(
          ROOM,
          "owner",
        ),
      status: 401,
      code: undefined,
    },
    {
      title: "a token without room administration",
      call: () => callWith(context.httpUrl, adminToken(ROOM, false)),
      status: 401,
      code: "unauthenticated",
    },
    {
      title: "an administration token for another room",
      call: () => callWith(context.httpUrl, adminToken("vede-room-other")),
      status: 401,
      code: "unauthenticated",
    },
    {
      title: "no token",
      call: () => callWith(context.httpUrl, Promise.resolve("")),
      status: 401,
      code: "unauthenticated",
    },
  ];
  for (const { title, call, status, code } of REFUSALS) {
    it(`refuses ${title} with ${status} ${code}`, async () => {
      await assert.rejects(call(), (error: unknown) => {
        assert.ok(error instanceof TwirpError, String(error));
        assert.equal(error.status, status);
        assert.equal(error.code, code);
        return true;
      });
    });
  }

  it("answers an unknown method and a malformed body as Twirp errors", async () => {
    const token = await adminToken(ROOM);
    const post = (method: string, body: string) =>
      fetch(`${context.httpUrl}/twirp/livekit.RoomService/${method}`, {
        method: "POST",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body,
      });
    const unknown = await post("toString", "{}");
    assert.equal(unknown.status, 404);
    assert.deepEqual(await unknown.json(), {
      code: "bad_route",
      msg: 'no handler for path "/twirp/livekit.RoomService/toString"',
    });
    const malformed = await post("RemoveParticipant", "{");
    assert.equal(malformed.status, 400);
    assert.equal(malformed.headers.get("content-type"), "application/json");
    assert.equal((await malformed.json()).code, "malformed");
  });

  it("removes a participant, whose tokens for that room stop working; one issued after the removal works", async () => {
    const now = Math.floor(Date.now() / 1000);
    const issuedAt = (iat: number) =>
      signRaw(
        { alg: "HS256", typ: "JWT" },
        { iss: API_KEY, sub: "owner", exp: now + 600, iat, video: { room: ROOM, roomJoin: true } },
      );
    await service().removeParticipant(ROOM, "owner");
    await publisher.next("leave");
    const validate = async (token: string) =>
      (await fetch(`${context.httpUrl}/rtc/validate?access_token=${token}`)).status;
    assert.equal(await validate(publisherToken), 401, "the token it joined with");
    assert.equal(await validate(issuedAt(now - 60)), 401, "one issued before the removal");
    assert.equal(await validate(issuedAt(now + 2)), 200, "one issued after it");
    assert.equal(await validate(await joinToken("vede-room-elsewhere", "owner")), 200, "another room");
    assert.equal(await validate(await joinToken(ROOM, "someone-else")), 200, "another identity");
  });
});

/** RemoveParticipant with a hand-made bearer token, through the SDK's error handling. */
async function callWith(httpUrl: string, token: Promise<string>): Promise<void> {
  const response = await fetch(`${httpUrl}/twirp/livekit.RoomService/RemoveParticipant`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      ...((await token) ? { Authorization: `Bearer ${await token}` } : {}),
    },
    body: JSON.stringify({ room: ROOM, identity: "owner" }),
  });
  const body = (await response.json()) as { code: string; msg: string };
  if (!response.ok) throw new TwirpError(response.statusText, body.msg, response.status, body.code);
}
