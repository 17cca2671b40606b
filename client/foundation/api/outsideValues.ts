// Arbitrary values as the club server (or a stranger pretending to be one) may send them, for the property
// tests of the readers: any JSON, objects whose members carry the names the readers look for, and values
// that JavaScript turns into text badly (an object whose "toString" is not a function cannot become text).
import fc from "fast-check";

/** The members each record of the club server has, as the readers look for them. */
export const RECORD_MEMBERS = {
  post: [
    "id",
    "game",
    "map",
    "team_size",
    "current_players",
    "nickname",
    "guest_id",
    "vede_id",
    "vede_name",
    "visibility",
    "has_password",
    "room_name",
  ],
  member: ["id", "nickname", "status", "pcNumber"],
  memberStatus: ["guestId", "nickname", "status", "isOnline"],
  occupancy: ["roomName", "participantCount", "username"],
  others: ["members", "posts", "by", "count", "name", "participant_count", "time_remaining_ms", "exists"],
};

/** Member names the readers look for, and names that find inherited members of plain objects. */
const MEMBER_NAMES = [
  ...new Set([...Object.values(RECORD_MEMBERS).flat(), "toString", "valueOf", "__proto__", "constructor"]),
];

/** Values parsed from JSON that break `String(value)` or `"" + value`, or look like something they are not. */
const AWKWARD = [
  '{"toString": 1}',
  '{"toString": 1, "valueOf": 1}',
  '{"valueOf": {}}',
  '{"__proto__": {"id": 1}}',
  '{"constructor": null}',
  "[[]]",
  '[{"toString": 1}]',
  '"../../x"',
  '"constructor"',
  '"__proto__"',
  '"\u202eevil"',
  "1e308",
  "-0",
  "9007199254740993",
].map((json) => JSON.parse(json) as unknown);

const leaf = fc.oneof(
  fc.string(),
  // Any code points, halves of surrogate pairs included.
  fc.string({ unit: "binary", maxLength: 20 }),
  fc.constantFrom("", "online", "idle", "dnd", "invisible", "everyone", "all_clubs", "my_vede", "vede-room-7"),
  fc.integer(),
  fc.integer({ min: 0, max: 20 }),
  fc.double(),
  fc.boolean(),
  fc.constant(null),
  fc.constantFrom(...AWKWARD),
);

const key = fc.oneof(fc.constantFrom(...MEMBER_NAMES), fc.string());

/** Anything at all, with object members named as the readers look for them. */
export const outsideValue: fc.Arbitrary<unknown> = fc.letrec<{ value: unknown }>((tie) => ({
  value: fc.oneof(
    { depthSize: "small", withCrossShrink: true },
    leaf,
    fc.array(tie("value"), { maxLength: 4 }),
    fc.dictionary(key, tie("value"), { maxKeys: 8 }),
    fc.anything({ key, maxDepth: 2 }),
  ),
})).value;

/** A record with some of the given members, each any value: the shapes a reader's checks are about. */
const outsideRecord = (members: readonly string[]): fc.Arbitrary<Record<string, unknown>> =>
  fc.record(Object.fromEntries(members.map((name) => [name, outsideValue])), { requiredKeys: [] });

/** Either of the two: what a property of a reader runs on. */
export const outsideInput = (members: readonly string[]): fc.Arbitrary<unknown> =>
  fc.oneof(outsideValue, outsideRecord(members));

/** An id, a name or a count as a well-behaved server sends them. */
export const plausible = {
  id: fc.oneof(fc.nat({ max: 10_000 }), fc.stringMatching(/^[a-z0-9_-]{1,12}$/)),
  text: fc.oneof(fc.string({ maxLength: 30 }), fc.string({ unit: "grapheme", maxLength: 30 })),
  count: fc.nat({ max: 20 }),
};

/**
 * A record whose named members are mostly what a well-behaved server sends and sometimes anything, with the
 * other members anything: shapes that pass a reader's first checks, so that its later ones are tried too.
 */
export const nearlyRecord = (
  members: Record<string, fc.Arbitrary<unknown>>,
  others: readonly string[] = [],
): fc.Arbitrary<Record<string, unknown>> =>
  fc.record(
    {
      ...Object.fromEntries(others.map((name) => [name, outsideValue])),
      ...Object.fromEntries(
        Object.entries(members).map(([name, arbitrary]) => [
          name,
          fc.oneof({ weight: 4, arbitrary }, { weight: 1, arbitrary: outsideValue }),
        ]),
      ),
    },
    { requiredKeys: Object.keys(members) },
  );
