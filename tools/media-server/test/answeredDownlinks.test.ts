import assert from "node:assert/strict";
import { describe, it } from "node:test";
import type { RTCPeerConnection } from "werift";
import { AnsweredDownlinks } from "../src/answeredDownlinks.ts";

/** What the downlinks read of a werift transceiver; `offerDirection` is the server's side of the offer. */
class FakeTransceiver {
  direction = "recvonly";
  streamIds: string[] = [];
  sent: Buffer[] = [];
  readonly sender = {
    setStreams: (streams: { id: string }[]) => (this.streamIds = streams.map((stream) => stream.id)),
    sendRtp: async (packet: Buffer) => void this.sent.push(packet),
  };
  constructor(
    readonly mid: string,
    readonly kind: "audio" | "video",
    readonly offerDirection: "sendonly" | "recvonly",
  ) {}
  setDirection(direction: string) {
    this.direction = direction;
  }
}

/** A client's offer: `receive` audio sections to receive on, its own microphone and a video section. */
function session(receive: number) {
  const transceivers = [
    ...Array.from({ length: receive }, (_, i) => new FakeTransceiver(String(i), "audio", "sendonly")),
    new FakeTransceiver("mic", "audio", "recvonly"),
    new FakeTransceiver("video", "video", "sendonly"),
  ];
  const asked: number[] = [];
  const downlinks = new AnsweredDownlinks({ getTransceivers: () => transceivers } as unknown as RTCPeerConnection, {
    needOffer: (numAudios) => asked.push(numAudios),
  });
  /** The client offers again, with `more` new receive sections. */
  const offerAgain = (more: number) => {
    for (let i = 0; i < more; i++) transceivers.push(new FakeTransceiver(`new${i}`, "audio", "sendonly"));
  };
  const byMid = (mid: string) => transceivers.find((t) => t.mid === mid)!;
  /** The requests for an offer so far: they go out after the task that made them. */
  const requests = async () => {
    await new Promise(setImmediate);
    return asked;
  };
  return { downlinks, requests, offerAgain, byMid };
}

describe("the room's audio on the client's own connection", () => {
  it("gives tracks that wait for the first offer its receive sections, in order, and names them", async () => {
    const { downlinks, requests, byMid } = session(3);
    downlinks.addTrack("TR_a", "PA_1|TR_a");
    downlinks.addTrack("TR_b", "PA_2|TR_b");
    assert.deepEqual(await requests(), [], "the first offer is on its way");
    assert.deepEqual(downlinks.assign(), { 0: "TR_a", 1: "TR_b" });
    downlinks.answered();
    assert.deepEqual(await requests(), []);
    assert.deepEqual([byMid("0").direction, byMid("0").streamIds], ["sendonly", ["PA_1|TR_a"]]);
    assert.deepEqual([byMid("1").direction, byMid("1").streamIds], ["sendonly", ["PA_2|TR_b"]]);
    assert.deepEqual(
      ["2", "mic", "video"].map((mid) => byMid(mid).direction),
      ["recvonly", "recvonly", "recvonly"],
      "the free section, the microphone and video are left alone",
    );
  });

  it("asks once for an offer with the sections missing, and again after it for what is still missing", async () => {
    const { downlinks, requests, offerAgain } = session(1);
    downlinks.assign();
    downlinks.answered();
    for (const sid of ["TR_a", "TR_b", "TR_c"]) downlinks.addTrack(sid, `PA_1|${sid}`);
    assert.deepEqual(await requests(), [2], "one request, for the two that the free section leaves");
    offerAgain(1);
    assert.deepEqual(downlinks.assign(), { 0: "TR_a", new0: "TR_b" });
    downlinks.answered();
    assert.deepEqual(await requests(), [2, 1]);
  });

  it("asks for an offer without new sections when a free one is there", async () => {
    const { downlinks, requests } = session(2);
    downlinks.assign();
    downlinks.answered();
    downlinks.addTrack("TR_a", "PA_1|TR_a");
    assert.deepEqual(await requests(), [0]);
    assert.deepEqual(downlinks.assign(), { 0: "TR_a" });
  });

  it("sends a track only on its section, and a removed track's section to nobody", async () => {
    const { downlinks, requests, byMid } = session(2);
    downlinks.addTrack("TR_a", "PA_1|TR_a");
    downlinks.assign();
    downlinks.answered();
    downlinks.forward("TR_a", Buffer.from([1]));
    downlinks.forward("TR_unknown", Buffer.from([2]));
    assert.deepEqual(byMid("0").sent, [Buffer.from([1])]);

    downlinks.removeTrack("TR_a");
    downlinks.forward("TR_a", Buffer.from([3]));
    assert.equal(byMid("0").direction, "inactive");
    assert.equal(byMid("0").sent.length, 1);
    downlinks.addTrack("TR_b", "PA_2|TR_b");
    assert.deepEqual(await requests(), [0]);
    assert.deepEqual(downlinks.assign(), { 1: "TR_b" });
    assert.equal(byMid("0").direction, "inactive");
  });

  it("forgets a track that goes before it had a section, and asks for nothing then", async () => {
    const { downlinks, requests } = session(0);
    downlinks.assign();
    downlinks.answered();
    downlinks.addTrack("TR_a", "PA_1|TR_a");
    downlinks.removeTrack("TR_a");
    assert.deepEqual(await requests(), []);
    assert.deepEqual(downlinks.assign(), {});
  });
});
