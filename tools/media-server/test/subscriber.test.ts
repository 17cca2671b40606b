import assert from "node:assert/strict";
import { after, describe, it } from "node:test";
import { RTCPeerConnection } from "werift";
import { Subscriber } from "../src/subscriber.ts";

/** The m-sections of an offer in order, and the mid that tags its BUNDLE group. */
function sections(sdp: string) {
  const media = sdp
    .split(/\r\nm=/)
    .slice(1)
    .map((section) => ({
      kind: section.split(" ")[0],
      mid: /a=mid:(\S+)/.exec(section)![1],
      rejected: / 0 /.test(section.split("\r\n")[0]),
    }));
  const tag = /a=group:BUNDLE (\S+)/.exec(sdp)?.[1];
  return { media, tag: media.find((section) => section.mid === tag) };
}

describe("subscriber offers", () => {
  const client = new RTCPeerConnection();
  const offers: Array<{ sdp: string; id: number; midToTrackId: Record<string, string> }> = [];
  const subscriber = new Subscriber("127.0.0.1", {
    offer: (sdp, id, midToTrackId) => offers.push({ sdp, id, midToTrackId }),
    candidate: () => {},
    connected: () => {},
    log: () => {},
  });
  after(async () => {
    subscriber.close();
    await client.close();
  });

  async function offerNumber(count: number) {
    while (offers.length < count) await new Promise((resolve) => setTimeout(resolve, 5));
    return offers[count - 1];
  }

  /** Answers an offer the way a client does and waits until the server took the answer. */
  async function answer(count: number) {
    const offer = await offerNumber(count);
    await client.setRemoteDescription({ type: "offer", sdp: offer.sdp });
    await client.setLocalDescription(await client.createAnswer());
    await subscriber.handleAnswer(client.localDescription!.sdp, offer.id);
    return offer;
  }

  it("negotiates the data section first, so a track that goes never rejects the BUNDLE tag", async () => {
    // A participant already in the room when this one joins: the track is there before the first offer.
    subscriber.addTrack("TR_present", "PA_a|TR_present");
    subscriber.start();
    const first = await answer(1);
    assert.deepEqual(
      sections(first.sdp).media.map((section) => section.kind),
      ["application"],
    );

    const withTrack = await answer(2);
    const [audioMid] = Object.keys(withTrack.midToTrackId);
    assert.deepEqual(withTrack.midToTrackId, { [audioMid]: "TR_present" });
    assert.equal(sections(withTrack.sdp).tag?.kind, "application");

    subscriber.removeTrack("TR_present");
    const gone = sections((await offerNumber(3)).sdp);
    assert.deepEqual(gone.media.find((section) => section.mid === audioMid)?.rejected, true);
    assert.deepEqual(gone.tag, { kind: "application", mid: gone.media[0].mid, rejected: false });
  });
});
