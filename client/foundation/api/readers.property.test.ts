// The readers of outside data, on arbitrary input: none throws, and what they answer is a record whose
// members are what the views and the rest of the client take them for.
import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { nearlyRecord, outsideInput, outsideValue, plausible, RECORD_MEMBERS } from "./outsideValues";
import { REALTIME_EVENT_NAMES, REALTIME_EVENTS, type RealtimeEventName } from "./realtimeEvents";
import {
  MAX_COUNT,
  pathSafeId,
  readCount,
  readGuest,
  readMember,
  readPost,
  readPosts,
  readRoomStatus,
  readVede,
  type LfgPost,
} from "./wire";

const RUNS = { numRuns: 400 };

const isText = (value: unknown): value is string => typeof value === "string";
const isCount = (value: unknown) => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= MAX_COUNT;
/** An id that may name a room and a path: what `pathSafeId` lets through, unchanged. */
const isRoomSafeId = (value: unknown) => value !== undefined && pathSafeId(value) === value;
const isOptional = (value: unknown, check: (value: unknown) => boolean) => value === undefined || check(value);
/** A text that a view can show and put in an attribute: turning it into text cannot fail. */
const showable = (value: unknown) => isText(value) || typeof value === "number";

function expectPost(post: LfgPost) {
  expect(isRoomSafeId(post.id)).toBe(true);
  expect(isRoomSafeId(post.guest_id)).toBe(true);
  expect([post.game, post.map, post.nickname].every(isText)).toBe(true);
  expect(Number.isInteger(post.team_size)).toBe(true);
  expect(isOptional(post.current_players, isCount)).toBe(true);
  expect(isOptional(post.vede_name, isText)).toBe(true);
  expect(isOptional(post.visibility, isText)).toBe(true);
  expect(isOptional(post.has_password, (flag) => typeof flag === "boolean")).toBe(true);
  expect(isOptional(post.room_name, (name) => isText(name) && isRoomSafeId(name))).toBe(true);
}

const POST_MEMBERS = RECORD_MEMBERS.post;
/** Posts that mostly pass the reader's first checks, so that the rest of it is tried as well. */
const nearlyPost = nearlyRecord(
  { id: plausible.id, guest_id: plausible.id, game: plausible.text, team_size: plausible.count },
  POST_MEMBERS,
);
const post = fc.oneof(nearlyPost, outsideInput(POST_MEMBERS));

/** Inputs that get past the first checks of a reader more often than anything at all does. */
const INPUTS: Partial<Record<RealtimeEventName, fc.Arbitrary<unknown>>> = {
  onNewPost: post,
  onVedeMemberStatus: nearlyRecord({ guestId: plausible.id, isOnline: fc.boolean() }, RECORD_MEMBERS.memberStatus),
  onVedeMembersSnapshot: fc.record({
    members: fc.array(fc.oneof(nearlyRecord({ id: plausible.id }, RECORD_MEMBERS.member), outsideValue)),
  }),
  onRoomParticipantsUpdate: nearlyRecord({ roomName: plausible.text, participantCount: plausible.count }),
  onRoomUserDisconnected: nearlyRecord({ roomName: plausible.text }, ["username"]),
};

/** What each event's payload must be once its reader let it through. */
const PAYLOADS: { [N in RealtimeEventName]: { members: string[]; check(payload: never): void } } = {
  onNewPost: { members: POST_MEMBERS, check: expectPost },
  onUpdatePost: {
    members: ["id", "current_players"],
    check: (payload: { id: unknown; current_players: unknown }) => {
      expect(showable(payload.id) && isCount(payload.current_players)).toBe(true);
    },
  },
  onClosedPost: { members: ["id"], check: (payload: { id: unknown }) => expect(showable(payload.id)).toBe(true) },
  onVedeMemberStatus: {
    members: RECORD_MEMBERS.memberStatus,
    check: (payload: { guestId: unknown; nickname: unknown; status?: unknown; isOnline: unknown }) => {
      expect(isRoomSafeId(payload.guestId) && isText(payload.nickname)).toBe(true);
      expect(isOptional(payload.status, isText) && typeof payload.isOnline === "boolean").toBe(true);
    },
  },
  onVedeMembersSnapshot: {
    members: ["members"],
    check: (payload: { members: Array<{ id: unknown; nickname: unknown; status?: unknown }> }) => {
      for (const member of payload.members) {
        expect(isRoomSafeId(member.id) && isText(member.nickname) && isOptional(member.status, isText)).toBe(true);
      }
    },
  },
  onRoomParticipantsUpdate: {
    members: ["roomName", "participantCount"],
    check: (payload: { roomName: unknown; participantCount: unknown }) => {
      expect(isText(payload.roomName) && isCount(payload.participantCount)).toBe(true);
    },
  },
  onRoomUserDisconnected: {
    members: ["roomName", "username"],
    check: (payload: { roomName: unknown; username?: unknown }) => {
      expect(isText(payload.roomName) && isOptional(payload.username, isText)).toBe(true);
    },
  },
  onRoomMuted: {
    members: ["by"],
    check: (payload: { by?: unknown }) => expect(isOptional(payload.by, isText)).toBe(true),
  },
  onOnlineCountUpdate: {
    members: ["count"],
    check: (payload: { count: unknown }) => expect(isCount(payload.count)).toBe(true),
  },
  onVedeOnlineCountUpdate: {
    members: ["count"],
    check: (payload: { count: unknown }) => expect(isCount(payload.count)).toBe(true),
  },
};

describe("realtime payload readers", () => {
  test.each(REALTIME_EVENT_NAMES)("%s: any payload is refused or read into a well-formed one", (name) => {
    const { members, check } = PAYLOADS[name];
    const input = INPUTS[name] ?? outsideInput(members);
    fc.assert(
      fc.property(fc.oneof(input, outsideValue), (payload) => {
        const read = REALTIME_EVENTS[name].read(payload);
        if (read !== null) check(read as never);
      }),
      RUNS,
    );
  });
});

describe("wire record readers", () => {
  test("a post is read into one the board can show and join, or refused", () => {
    fc.assert(
      fc.property(post, (value) => {
        const read = readPost(value);
        if (read !== undefined) expectPost(read);
      }),
      RUNS,
    );
  });

  test("a post list keeps exactly the posts read one by one", () => {
    fc.assert(
      fc.property(fc.oneof(fc.array(post), outsideValue), (value) => {
        const posts = readPosts(value);
        const one = Array.isArray(value) ? value.filter((item) => readPost(item) !== undefined).length : 0;
        expect(posts).toHaveLength(one);
        posts.forEach(expectPost);
      }),
      RUNS,
    );
  });

  test("a club member is read with an id that names his room, his name and PC label as texts, or refused", () => {
    fc.assert(
      fc.property(fc.oneof(nearlyRecord({ id: plausible.id }, RECORD_MEMBERS.member), outsideValue), (value) => {
        const member = readMember(value);
        if (member === undefined) return;
        expect(isRoomSafeId(member.id) && isText(member.nickname)).toBe(true);
        expect(isOptional(member.status, isText) && isOptional(member.pcNumber, isText)).toBe(true);
      }),
      RUNS,
    );
  });

  test("the guest and the club of a sign-in answer", () => {
    fc.assert(
      fc.property(outsideInput(["id", "nickname", "status", "name"]), (value) => {
        const guest = readGuest(value);
        if (guest) expect(isRoomSafeId(guest.id) && isText(guest.nickname)).toBe(true);
        const vede = readVede(value);
        if (vede) expect(isRoomSafeId(vede.id) && isText(vede.name)).toBe(true);
      }),
      RUNS,
    );
  });

  test("a room status and a count", () => {
    fc.assert(
      fc.property(outsideInput(["participant_count", "time_remaining_ms", "status", "exists"]), (value) => {
        const status = readRoomStatus(value);
        if (status) {
          expect(isCount(status.participant_count)).toBe(true);
          expect(status.time_remaining_ms === null || Number.isFinite(status.time_remaining_ms)).toBe(true);
          expect(isOptional(status.status, isText)).toBe(true);
          expect(isOptional(status.exists, (flag) => typeof flag === "boolean")).toBe(true);
        }
        expect(isOptional(readCount(value), isCount)).toBe(true);
      }),
      RUNS,
    );
  });
});
