// The RoomService (Twirp, JSON) calls that room administration needs.
import {
  ListParticipantsRequest,
  ListParticipantsResponse,
  ListRoomsRequest,
  ListRoomsResponse,
  Room as RoomInfo,
  MuteRoomTrackRequest,
  MuteRoomTrackResponse,
  RemoveParticipantResponse,
  RoomParticipantIdentity,
} from "@livekit/protocol";
import type { Participant } from "./participant.ts";
import type { Room, RoomRegistry } from "./room.ts";
import { checkAdminGrant, verifyToken, type AccessClaims, type SecretLookup } from "./token.ts";

export const TWIRP_PREFIX = "/twirp/livekit.RoomService/";

/** A JSON answer, or a plain text one (as the real server gives a token it cannot verify). */
export type TwirpReply = { status: number; body: unknown } | { status: number; text: string };

type TwirpCode = "malformed" | "unauthenticated" | "not_found" | "bad_route" | "unavailable";

const STATUS: Record<TwirpCode, number> = {
  malformed: 400,
  unauthenticated: 401,
  not_found: 404,
  bad_route: 404,
  unavailable: 503,
};

function failure(code: TwirpCode, msg: string): TwirpReply {
  return { status: STATUS[code], body: { code, msg } };
}

// The real server's words: a token without the right (no room administration, or for another room) and a missing
// token are both "unauthenticated"; it answers a call for someone who is not in the room from no node at all.
const PERMISSIONS_DENIED = "permissions denied";
const PARTICIPANT_NOT_FOUND = "participant does not exist";
const NO_RESPONSE = "twirp error unknown: no response from servers";

export interface TwirpContext {
  rooms: RoomRegistry;
  secretOf: SecretLookup;
  nowSeconds: () => number;
  /** A participant was removed: the tokens it joined with stop working for its room. */
  removed?: (participant: Participant) => void;
}

/** Handles one call: `method` is the path after the service prefix, `body` the raw JSON text. */
export function handleTwirp(
  context: TwirpContext,
  method: string,
  authorization: string | undefined,
  body: string,
): TwirpReply {
  const call = Object.hasOwn(CALLS, method) ? CALLS[method] : undefined;
  if (!call) return failure("bad_route", `no handler for path "${TWIRP_PREFIX}${method}"`);
  const token = /^Bearer (.+)$/.exec(authorization ?? "")?.[1];
  if (!token) return failure("unauthenticated", PERMISSIONS_DENIED);
  const verified = verifyToken(token, context.secretOf, context.nowSeconds());
  // The real server also repeats the token itself here; a log should not get it from us.
  if (!verified.ok) return { status: 401, text: `invalid token: ${verified.error}` };

  let json: unknown;
  try {
    json = JSON.parse(body);
  } catch {
    return failure("malformed", "request body is not JSON");
  }
  return call(context, json, (room) => checkAdminGrant(verified.claims, room), verified.claims);
}

type Call = (
  context: TwirpContext,
  json: unknown,
  deniedFor: (room: string) => string | undefined,
  claims: AccessClaims,
) => TwirpReply;

function parse<T>(read: () => T): T | undefined {
  try {
    return read();
  } catch {
    return undefined;
  }
}

/** The participant a `{room, identity}` request names, or the Twirp failure to answer instead. */
function namedParticipant(
  context: TwirpContext,
  json: unknown,
  deniedFor: (room: string) => string | undefined,
  method: string,
): Participant | TwirpReply {
  const request = parse(() => RoomParticipantIdentity.fromJson(json as never, { ignoreUnknownFields: true }));
  if (!request) return failure("malformed", `invalid ${method} request`);
  if (deniedFor(request.room)) return failure("unauthenticated", PERMISSIONS_DENIED);
  return context.rooms.find(request.room)?.find(request.identity) ?? failure("not_found", PARTICIPANT_NOT_FOUND);
}

const isReply = (value: Participant | TwirpReply): value is TwirpReply => "status" in value;

/** A room as the listing gives it, with the real server's default timeouts. */
function roomInfo(room: Room): RoomInfo {
  const participants = room.list();
  return new RoomInfo({
    sid: room.sid,
    name: room.name,
    emptyTimeout: 300,
    departureTimeout: 20,
    creationTime: room.creationTime,
    numParticipants: participants.length,
    numPublishers: participants.filter((p) => p.info().isPublisher).length,
  });
}

const CALLS: Record<string, Call> = {
  // The club server's room listing: every room, or those named.
  ListRooms(context, json, _deniedFor, claims) {
    const request = parse(() => ListRoomsRequest.fromJson(json as never, { ignoreUnknownFields: true }));
    if (!request) return failure("malformed", "invalid ListRooms request");
    if (!claims.video.roomList) return failure("unauthenticated", PERMISSIONS_DENIED);
    const rooms = context.rooms.all().filter((room) => request.names.length === 0 || request.names.includes(room.name));
    return { status: 200, body: new ListRoomsResponse({ rooms: rooms.map(roomInfo) }).toJson() };
  },

  // An unknown room has no one in it, which is no error.
  ListParticipants(context, json, deniedFor) {
    const request = parse(() => ListParticipantsRequest.fromJson(json as never, { ignoreUnknownFields: true }));
    if (!request) return failure("malformed", "invalid ListParticipants request");
    if (deniedFor(request.room)) return failure("unauthenticated", PERMISSIONS_DENIED);
    const participants = context.rooms.find(request.room)?.list() ?? [];
    return {
      status: 200,
      body: new ListParticipantsResponse({ participants: participants.map((p) => p.info()) }).toJson(),
    };
  },

  RemoveParticipant(context, json, deniedFor) {
    const participant = namedParticipant(context, json, deniedFor, "RemoveParticipant");
    if (isReply(participant)) return participant;
    context.removed?.(participant);
    participant.remove();
    return { status: 200, body: new RemoveParticipantResponse().toJson() };
  },

  // Moderation looks a participant up to learn which tracks to mute.
  GetParticipant(context, json, deniedFor) {
    const participant = namedParticipant(context, json, deniedFor, "GetParticipant");
    if (isReply(participant)) return participant;
    return { status: 200, body: participant.info().toJson() };
  },

  MutePublishedTrack(context, json, deniedFor) {
    const request = parse(() => MuteRoomTrackRequest.fromJson(json as never, { ignoreUnknownFields: true }));
    if (!request) return failure("malformed", "invalid MutePublishedTrack request");
    if (deniedFor(request.room)) return failure("unauthenticated", PERMISSIONS_DENIED);
    const participant = context.rooms.find(request.room)?.find(request.identity);
    if (!participant) return failure("unavailable", NO_RESPONSE);
    const track = participant.muteFromServer(request.trackSid, request.muted);
    if (!track) return failure("not_found", "track not found");
    return { status: 200, body: new MuteRoomTrackResponse({ track }).toJson() };
  },
};
