// The RoomService (Twirp, JSON) calls that room administration needs.
import {
  MuteRoomTrackRequest,
  MuteRoomTrackResponse,
  RemoveParticipantResponse,
  RoomParticipantIdentity,
} from "@livekit/protocol";
import type { Participant } from "./participant.ts";
import type { RoomRegistry } from "./room.ts";
import { checkAdminGrant, verifyToken, type SecretLookup } from "./token.ts";

export const TWIRP_PREFIX = "/twirp/livekit.RoomService/";

export interface TwirpReply {
  status: number;
  body: unknown;
}

type TwirpCode = "malformed" | "unauthenticated" | "permission_denied" | "not_found" | "bad_route";

const STATUS: Record<TwirpCode, number> = {
  malformed: 400,
  unauthenticated: 401,
  permission_denied: 403,
  not_found: 404,
  bad_route: 404,
};

function failure(code: TwirpCode, msg: string): TwirpReply {
  return { status: STATUS[code], body: { code, msg } };
}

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
  if (!call) return failure("bad_route", `no such method: ${method}`);
  const token = /^Bearer (.+)$/.exec(authorization ?? "")?.[1];
  if (!token) return failure("unauthenticated", "missing bearer token");
  const verified = verifyToken(token, context.secretOf, context.nowSeconds());
  if (!verified.ok) return failure("unauthenticated", verified.error);

  let json: unknown;
  try {
    json = JSON.parse(body);
  } catch {
    return failure("malformed", "request body is not JSON");
  }
  return call(context, json, (room) => checkAdminGrant(verified.claims, room));
}

type Call = (context: TwirpContext, json: unknown, deniedFor: (room: string) => string | undefined) => TwirpReply;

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
  const denied = deniedFor(request.room);
  if (denied) return failure("permission_denied", denied);
  return context.rooms.find(request.room)?.find(request.identity) ?? failure("not_found", "participant not found");
}

const isReply = (value: Participant | TwirpReply): value is TwirpReply => "status" in value && "body" in value;

const CALLS: Record<string, Call> = {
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
    const denied = deniedFor(request.room);
    if (denied) return failure("permission_denied", denied);
    const participant = context.rooms.find(request.room)?.find(request.identity);
    if (!participant) return failure("not_found", "participant not found");
    const track = participant.muteFromServer(request.trackSid, request.muted);
    if (!track) return failure("not_found", "track not found");
    return { status: 200, body: new MuteRoomTrackResponse({ track }).toJson() };
  },
};
