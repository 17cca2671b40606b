import { expect, test } from "vitest";
import type { ListedParticipant } from "../foundation/contracts";
import { presentUserIds } from "./presence";

const me = { identity: "7", isVeriv: true };
const bob = { identity: "8", isVeriv: false };

test.each<[string, ListedParticipant[], ReadonlySet<string> | null]>([
  ["identities that are user ids", [me, bob], new Set(["7", "8"])],
  ["the player alone", [me], new Set(["7"])],
  ["nobody reported yet (connecting)", [], null],
  ["the player not among them", [bob], null],
  ["the player's identity other than his guest id", [{ identity: "guest-7", isVeriv: true }, bob], null],
  ["count placeholders without identities", [me, {}], null],
])("the room's people by user id, from %s", (_, participants, expected) => {
  expect(presentUserIds(participants, 7)).toEqual(expected);
});

test("no guest id, nobody known", () => {
  expect(presentUserIds([me, bob], null)).toBeNull();
});
