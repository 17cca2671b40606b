// Relaying of data packets between participants.
import { DataPacket } from "@livekit/protocol";

export interface DataSender {
  identity: string;
  sid: string;
}

export interface RoutedPacket {
  /** The packet as the recipients get it. */
  bytes: Uint8Array;
  /** Identities to deliver to; empty means everyone but the sender. */
  destinations: string[];
}

/**
 * Stamps the sender's identity and sid on the packet (and on its user packet),
 * so nobody can speak in another participant's name; the sequence is kept for
 * the receivers' duplicate check. Undecodable packets are dropped.
 */
export function routeDataPacket(raw: Uint8Array, sender: DataSender): RoutedPacket | undefined {
  let packet: DataPacket;
  try {
    packet = DataPacket.fromBinary(raw);
  } catch {
    return undefined;
  }
  packet.participantIdentity = sender.identity;
  packet.participantSid = sender.sid;
  const destinations = new Set(packet.destinationIdentities);
  if (packet.value.case === "user") {
    const user = packet.value.value;
    user.participantIdentity = sender.identity;
    user.participantSid = sender.sid;
    for (const identity of user.destinationIdentities) destinations.add(identity);
  }
  return { bytes: packet.toBinary(), destinations: [...destinations] };
}

/** Who receives a routed packet among the room's identities. */
export function recipientsOf(routed: RoutedPacket, senderIdentity: string, identities: Iterable<string>): string[] {
  const wanted = new Set(routed.destinations);
  return [...identities].filter(
    (identity) => identity !== senderIdentity && (wanted.size === 0 || wanted.has(identity)),
  );
}
