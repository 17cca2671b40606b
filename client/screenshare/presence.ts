// Who is in the LiveKit room of the voice connection, by club user id: the people a share may go to and
// come from.
import type { ListedParticipant } from "../foundation/contracts";
import { sameId, type Id } from "../foundation/api/wire";

/**
 * The user ids of the people in the room, when its participant records tell them. LiveKit identities are
 * user ids only if the player's own identity is his guest id; otherwise, and while the connection has not
 * reported the player himself, nothing is known.
 */
export function presentUserIds(
  participants: readonly ListedParticipant[],
  guestId: Id | null,
): ReadonlySet<string> | null {
  const own = participants.find((participant) => participant.isVeriv)?.identity;
  if (own === undefined || !sameId(guestId, own)) return null;
  const identities = participants.map((participant) => participant.identity);
  if (identities.some((identity) => typeof identity !== "string")) return null;
  return new Set(identities as string[]);
}
