import { AccessToken, RoomServiceClient, TrackType, TwirpError } from "livekit-server-sdk";

/** What the room service said about one moderation call. */
export type MediaOutcome = "done" | "not_found" | "unavailable";

/** The club server's side of the media server: access tokens and the room service. */
export interface Media {
  readonly url: string;
  accessToken(room: string, identity: string, name: string): Promise<string>;
  removeParticipant(room: string, identity: string): Promise<MediaOutcome>;
  muteParticipant(room: string, identity: string): Promise<MediaOutcome>;
  /** The identities in a room, from the room listing; "unavailable" when the media server cannot say. */
  participantsOf(room: string): Promise<string[] | "unavailable">;
}

const TOKEN_TTL = "6h";

export function liveKitMedia(url: string, apiKey: string, apiSecret: string): Media {
  const service = new RoomServiceClient(url.replace(/^ws/, "http"), apiKey, apiSecret, {
    requestTimeout: 5,
    failover: false,
  });

  const outcome = async (call: () => Promise<unknown>): Promise<MediaOutcome> => {
    try {
      await call();
      return "done";
    } catch (error) {
      if (error instanceof TwirpError && error.status === 404 && error.code !== "bad_route") return "not_found";
      console.error(`[media] room service call failed: ${describeFailure(error)}`);
      return "unavailable";
    }
  };

  return {
    url,
    accessToken(room, identity, name) {
      const token = new AccessToken(apiKey, apiSecret, { identity, name, ttl: TOKEN_TTL });
      token.addGrant({ room, roomJoin: true, canPublish: true, canSubscribe: true, canPublishData: true });
      return token.toJwt();
    },
    removeParticipant(room, identity) {
      return outcome(() => service.removeParticipant(room, identity));
    },
    async participantsOf(room) {
      try {
        return (await service.listParticipants(room)).map((participant) => participant.identity);
      } catch (error) {
        console.error(`[media] room listing failed: ${describeFailure(error)}`);
        return "unavailable";
      }
    },
    // The room service mutes tracks, not people: find the participant's audio tracks first.
    muteParticipant(room, identity) {
      return outcome(async () => {
        const participant = await service.getParticipant(room, identity);
        for (const track of participant.tracks) {
          if (track.type === TrackType.AUDIO && !track.muted)
            await service.mutePublishedTrack(room, identity, track.sid, true);
        }
      });
    },
  };
}

/** A JSON Web Token: three base64url parts. */
const JWT = /[\w-]{8,}\.[\w-]{8,}\.[\w-]{8,}/g;

/**
 * What went wrong, fit for the log: the real server repeats a token it could not verify in its answer, and that
 * is our room-administration token.
 */
export function describeFailure(error: unknown): string {
  const text = error instanceof TwirpError ? `${error.status} ${error.code ?? "-"}: ${error.message}` : String(error);
  return text.replace(JWT, "[token]");
}
