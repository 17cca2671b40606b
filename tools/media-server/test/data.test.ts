import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DataPacket, DataPacket_Kind, UserPacket } from "@livekit/protocol";
import { recipientsOf, routeDataPacket } from "../src/data.ts";

const sender = { identity: "anna", sid: "PA_anna" };

function userPacket(extra: { destinationIdentities?: string[]; userDestinations?: string[] } = {}): Uint8Array {
  return new DataPacket({
    kind: DataPacket_Kind.RELIABLE,
    participantIdentity: "boris",
    participantSid: "PA_boris",
    sequence: 17,
    destinationIdentities: extra.destinationIdentities ?? [],
    value: {
      case: "user",
      value: new UserPacket({
        payload: new TextEncoder().encode("hi"),
        participantIdentity: "boris",
        participantSid: "PA_boris",
        destinationIdentities: extra.userDestinations ?? [],
      }),
    },
  }).toBinary();
}

describe("data packet relaying", () => {
  it("stamps the real sender on the packet and its user packet, keeping the sequence and payload", () => {
    const routed = routeDataPacket(userPacket(), sender);
    assert.ok(routed);
    const packet = DataPacket.fromBinary(routed.bytes);
    assert.deepEqual([packet.participantIdentity, packet.participantSid, packet.sequence], ["anna", "PA_anna", 17]);
    assert.equal(packet.value.case, "user");
    const user = packet.value.value as UserPacket;
    assert.deepEqual(
      [user.participantIdentity, user.participantSid, new TextDecoder().decode(user.payload)],
      ["anna", "PA_anna", "hi"],
    );
  });

  it("drops bytes that are no data packet", () => {
    assert.equal(routeDataPacket(new Uint8Array([0xff, 0xff, 0xff]), sender), undefined);
  });

  const ROOM = ["anna", "boris", "vera", "gleb"];
  const CASES: { title: string; packet: Uint8Array; recipients: string[] }[] = [
    {
      title: "without destinations everyone but the sender",
      packet: userPacket(),
      recipients: ["boris", "vera", "gleb"],
    },
    {
      title: "the packet's destinations",
      packet: userPacket({ destinationIdentities: ["vera"] }),
      recipients: ["vera"],
    },
    {
      title: "the user packet's destinations",
      packet: userPacket({ userDestinations: ["gleb", "boris"] }),
      recipients: ["boris", "gleb"],
    },
    {
      title: "never the sender, even when named",
      packet: userPacket({ destinationIdentities: ["anna", "vera"] }),
      recipients: ["vera"],
    },
    {
      title: "nobody for unknown identities",
      packet: userPacket({ destinationIdentities: ["nobody"] }),
      recipients: [],
    },
  ];
  for (const { title, packet, recipients } of CASES) {
    it(`delivers to ${title}`, () => {
      const routed = routeDataPacket(packet, sender);
      assert.ok(routed);
      assert.deepEqual(recipientsOf(routed, sender.identity, ROOM), recipients);
    });
  }
});
