// The signalling contract, seen by a bare WebSocket client speaking @livekit/protocol.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import {
  AddTrackRequest,
  ClientConfigSetting,
  DisconnectReason,
  LeaveRequest,
  LeaveRequest_Action,
  MuteTrackRequest,
  ParticipantInfo_State,
  Ping,
  RequestResponse_Reason,
  SessionDescription,
  TrackSource,
  TrackType,
} from "@livekit/protocol";
import { RoomServiceClient } from "livekit-server-sdk";
import { MediaStream, MediaStreamTrack, RTCPeerConnection } from "werift";
import { MAX_TRACKS_PER_PARTICIPANT } from "../src/participant.ts";
import { MAX_SIGNAL_FRAME_BYTES } from "../src/server.ts";
import { SignalClient } from "./support/signal-client.ts";
import { useServer } from "./support/server.ts";
import { API_KEY, API_SECRET, joinToken } from "./support/tokens.ts";

describe("signalling", () => {
  const context = useServer();
  const connect = async (room: string, identity: string) =>
    SignalClient.connect(context.server.url, await joinToken(room, identity));

  it("sends the join response first, with everything the SDK needs", async () => {
    const client = await connect("room-join", "anna");
    const join = await client.next("join");
    assert.equal(client.events[0], "join");
    assert.match(join.room!.sid, /^RM_/);
    assert.equal(join.room!.name, "room-join");
    assert.match(join.participant!.sid, /^PA_/);
    assert.equal(join.participant!.identity, "anna");
    assert.equal(join.participant!.name, "anna name");
    assert.equal(join.participant!.state, ParticipantInfo_State.JOINED);
    assert.deepEqual(
      {
        canPublish: join.participant!.permission!.canPublish,
        canSubscribe: join.participant!.permission!.canSubscribe,
        canPublishData: join.participant!.permission!.canPublishData,
      },
      { canPublish: true, canSubscribe: true, canPublishData: true },
    );
    assert.equal(join.serverVersion, "1.9.0");
    assert.deepEqual([join.serverInfo!.version, join.serverInfo!.protocol], ["1.9.0", 16]);
    assert.deepEqual(
      [join.subscriberPrimary, join.fastPublish, join.pingInterval, join.pingTimeout],
      [true, true, 5, 15],
    );
    assert.equal(join.clientConfiguration!.resumeConnection, ClientConfigSetting.DISABLED);
    client.close();
  });

  it("answers both kinds of ping", async () => {
    const client = await connect("room-ping", "anna");
    await client.next("join");
    client.send({ case: "ping", value: 123n });
    client.send({ case: "pingReq", value: new Ping({ timestamp: 456n, rtt: 3n }) });
    assert.ok((await client.next("pong")) > 0n);
    const pong = await client.next("pongResp");
    assert.equal(pong.lastPingTimestamp, 456n);
    assert.ok(pong.timestamp > 0n);
    client.close();
  });

  it("answers a publisher offer under the offer's id", async () => {
    const client = await connect("room-offer", "anna");
    await client.next("join");
    const peer = new RTCPeerConnection({ iceServers: [] });
    peer.addTransceiver("audio", { direction: "sendonly" });
    const offer = await peer.createOffer();
    client.send({ case: "offer", value: new SessionDescription({ type: "offer", sdp: offer.sdp, id: 7 }) });
    const answer = await client.next("answer");
    assert.equal(answer.id, 7);
    assert.equal(answer.type, "answer");
    assert.match(answer.sdp, /m=audio .*\r\n/);
    assert.match(answer.sdp, /a=rtpmap:\d+ opus\/48000\/2/i);
    assert.doesNotMatch(answer.sdp, /red\/48000/i);
    // Only the bind address is announced, whatever other interfaces the machine has.
    const announced = answer.sdp
      .split("\r\n")
      .filter((line) => line.startsWith("a=candidate:"))
      .map((line) => line.split(" ")[4]);
    assert.deepEqual([...new Set(announced)], ["127.0.0.1"]);
    await peer.close();
    client.close();
  });

  for (const disableDtx of [false, true]) {
    it(`${disableDtx ? "leaves out" : "asks for"} Opus DTX when the track ${disableDtx ? "disabled" : "keeps"} it`, async () => {
      const client = await connect(`room-dtx-${disableDtx}`, "anna");
      await client.next("join");
      const peer = new RTCPeerConnection({ iceServers: [] });
      const { sender } = peer.addTransceiver(new MediaStreamTrack({ kind: "audio" }), {
        direction: "sendonly",
        streams: [new MediaStream({ id: "stream" })],
      });
      // The SDK names the track in its msid with the cid of its AddTrackRequest.
      client.send({
        case: "addTrack",
        value: new AddTrackRequest({
          cid: sender.trackId,
          type: TrackType.AUDIO,
          source: TrackSource.MICROPHONE,
          disableDtx,
        }),
      });
      await client.next("trackPublished");
      const offer = await peer.createOffer();
      client.send({ case: "offer", value: new SessionDescription({ type: "offer", sdp: offer.sdp, id: 1 }) });
      const answer = await client.next("answer");
      const fmtp = answer.sdp.split("\r\n").find((line) => line.startsWith("a=fmtp:")) ?? "";
      assert.equal(fmtp.includes("usedtx=1"), !disableDtx, fmtp);
      await peer.close();
      client.close();
    });
  }

  it("offers the subscriber connection with both data channels, and again under the same id until answered", async () => {
    const client = await connect("room-subscriber", "anna");
    await client.next("join");
    const first = await client.next("offer");
    assert.equal(first.id, 1);
    assert.match(first.sdp, /m=application .* webrtc-datachannel/);
    const again = await client.next("offer", (offer) => offer !== first);
    assert.equal(again.id, 1);
    assert.equal(again.sdp, first.sdp);
    client.close();
  });

  it("publishes a track under the client's cid and tells the others", async () => {
    const anna = await connect("room-track", "anna");
    await anna.next("join");
    anna.send({
      case: "addTrack",
      value: new AddTrackRequest({
        cid: "cid-42",
        name: "microphone",
        type: TrackType.AUDIO,
        source: TrackSource.MICROPHONE,
        muted: true,
      }),
    });
    const published = await anna.next("trackPublished");
    assert.equal(published.cid, "cid-42");
    assert.match(published.track!.sid, /^TR_/);
    assert.deepEqual(
      [published.track!.name, published.track!.muted, published.track!.source],
      ["microphone", true, TrackSource.MICROPHONE],
    );

    const boris = await connect("room-track", "boris");
    const join = await boris.next("join");
    assert.deepEqual(
      join.otherParticipants.map((p) => [p.identity, p.tracks.map((t) => t.sid)]),
      [["anna", [published.track!.sid]]],
    );
    const seen = await anna.next("update", (u) => u.participants.some((p) => p.identity === "boris"));
    assert.equal(seen.participants[0].state, ParticipantInfo_State.JOINED);

    anna.send({ case: "mute", value: new MuteTrackRequest({ sid: published.track!.sid, muted: false }) });
    const unmuted = await boris.next("update", (u) =>
      u.participants.some((p) => p.identity === "anna" && p.tracks[0]?.muted === false),
    );
    assert.ok(unmuted.participants[0].version > join.otherParticipants[0].version);
    anna.close();
    boris.close();
  });

  it("publishes at most four tracks per participant and refuses the next with a limit response", async () => {
    const anna = await connect("room-track-cap", "anna");
    await anna.next("join");
    const add = (cid: string) =>
      anna.send({
        case: "addTrack",
        value: new AddTrackRequest({ cid, name: "microphone", type: TrackType.AUDIO, source: TrackSource.MICROPHONE }),
      });
    for (let i = 1; i <= MAX_TRACKS_PER_PARTICIPANT; i += 1) {
      add(`cid-${i}`);
      await anna.next("trackPublished", (published) => published.cid === `cid-${i}`);
    }
    add("cid-over");
    const refused = await anna.next("requestResponse");
    assert.equal(refused.reason, RequestResponse_Reason.LIMIT_EXCEEDED);
    assert.equal(refused.request.case === "addTrack" && refused.request.value.cid, "cid-over");
    assert.equal(anna.events.filter((event) => event === "trackPublished").length, MAX_TRACKS_PER_PARTICIPANT);

    const boris = await connect("room-track-cap", "boris");
    const join = await boris.next("join");
    assert.equal(join.otherParticipants[0].tracks.length, MAX_TRACKS_PER_PARTICIPANT);
    anna.close();
    boris.close();
  });

  it("closes a socket that sends a frame larger than a signal request can be", async () => {
    const anna = await connect("room-frame", "anna");
    await anna.next("join");
    anna.sendBytes(new Uint8Array(MAX_SIGNAL_FRAME_BYTES + 1));
    await waitForClose(anna);
    assert.equal(anna.closeCode, 1009);

    const boris = await connect("room-frame", "boris");
    assert.deepEqual((await boris.next("join")).otherParticipants, [], "the closed session has left the room");
    boris.send({ case: "ping", value: 1n });
    assert.ok((await boris.next("pong")) > 0n, "a frame of the usual size still goes through");
    boris.close();
  });

  it("kicks with a leave message before closing, and tells the others", async () => {
    const anna = await connect("room-kick", "anna");
    const boris = await connect("room-kick", "boris");
    await anna.next("join");
    await boris.next("join");
    await new RoomServiceClient(context.httpUrl, API_KEY, API_SECRET).removeParticipant("room-kick", "boris");
    const leave = await boris.next("leave");
    assert.deepEqual(
      [leave.reason, leave.action],
      [DisconnectReason.PARTICIPANT_REMOVED, LeaveRequest_Action.DISCONNECT],
    );
    await anna.next("update", (u) =>
      u.participants.some((p) => p.identity === "boris" && p.state === ParticipantInfo_State.DISCONNECTED),
    );
    await waitForClose(boris);
    assert.deepEqual(boris.events.slice(-2), ["leave", "closed"]);
    anna.close();
  });

  it("replaces an older session of the same identity", async () => {
    const first = await connect("room-duplicate", "anna");
    await first.next("join");
    const second = await connect("room-duplicate", "anna");
    assert.deepEqual((await second.next("join")).otherParticipants, []);
    const leave = await first.next("leave");
    assert.equal(leave.reason, DisconnectReason.DUPLICATE_IDENTITY);
    await waitForClose(first);
    second.close();
  });

  it("ends the session on the client's leave", async () => {
    const anna = await connect("room-leave", "anna");
    const boris = await connect("room-leave", "boris");
    await anna.next("join");
    await boris.next("join");
    boris.send({
      case: "leave",
      value: new LeaveRequest({ reason: DisconnectReason.CLIENT_INITIATED, action: LeaveRequest_Action.DISCONNECT }),
    });
    await anna.next("update", (u) =>
      u.participants.some((p) => p.identity === "boris" && p.state === ParticipantInfo_State.DISCONNECTED),
    );
    await waitForClose(boris);
    anna.close();
  });
});

function waitForClose(client: SignalClient): Promise<void> {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + 5000;
    const check = () => {
      if (client.events.includes("closed")) resolve();
      else if (Date.now() > deadline) reject(new Error("socket not closed"));
      else setTimeout(check, 50);
    };
    check();
  });
}
