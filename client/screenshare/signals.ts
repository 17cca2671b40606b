// What a peer's signalling may hand the web engine. A screen share is one video stream, so a session
// description with anything else in it (a data channel, audio, a second stream), or of a size no such
// description has, is refused before the engine parses it: the engine gets no updates of its own, and what
// a stranger can make it parse stays this small.
import { isRecord } from "../foundation/api/wire";

/** A real one is about 5 KB (one video section with every codec and a dozen candidates). */
export const MAX_DESCRIPTION_LENGTH = 16 * 1024;
export const MAX_CANDIDATE_LENGTH = 1024;
/** Candidates a connection takes from its peer; a host gathers a handful per network interface. */
export const MAX_REMOTE_CANDIDATES = 64;

export type Reading<T> = { ok: true; value: T } | { ok: false; reason: string };

const refuse = (reason: string): { ok: false; reason: string } => ({ ok: false, reason });

// Printable ASCII and whole line ends: what a browser writes. Anything else has no business in there.
const SDP_TEXT = /^(?:[\x20-\x7e]|\r\n|\n)*$/;
const FIELD_TEXT = /^[\x20-\x7e]*$/;
const SDP_LINE = /^[a-z]=/;
const MEDIA_LINE = /^m=([^ ]*) [0-9]+(?:\/[0-9]+)? ([^ ]+)(?: |$)/;
const RTP_PROFILE = "UDP/TLS/RTP/SAVPF";

/**
 * A session description of `type` that holds exactly one section, a video one over encrypted RTP, within
 * the size limit; the refusal says why not.
 */
export function readDescription(value: unknown, type: "offer" | "answer"): Reading<RTCSessionDescriptionInit> {
  if (!isRecord(value) || value.type !== type) return refuse("not an " + type);
  const { sdp } = value;
  if (typeof sdp !== "string") return refuse("no session description");
  if (sdp.length > MAX_DESCRIPTION_LENGTH) return refuse(sdp.length + " characters");
  if (!SDP_TEXT.test(sdp)) return refuse("characters beyond printable ASCII");
  const lines = sdp.split(/\r?\n/).filter((line) => line !== "");
  if (lines[0] !== "v=0") return refuse("no version line");
  if (!lines.every((line) => SDP_LINE.test(line))) return refuse("a line that is not a field");
  const media = lines.filter((line) => line.startsWith("m="));
  if (media.length !== 1) return refuse(media.length + " media sections");
  const [, kind, profile] = MEDIA_LINE.exec(media[0]) ?? [];
  if (kind !== "video") return refuse("a section of " + (kind === undefined ? "no kind" : JSON.stringify(kind)));
  if (profile !== RTP_PROFILE) return refuse("a video section over " + JSON.stringify(profile ?? ""));
  return { ok: true, value: { type, sdp } };
}

/** A candidate of the one section, within its size limit. */
export function readCandidate(value: unknown): Reading<RTCIceCandidateInit> {
  if (!isRecord(value)) return refuse("not a candidate");
  const { candidate, sdpMid, sdpMLineIndex, usernameFragment } = value;
  if (typeof candidate !== "string" || candidate.length > MAX_CANDIDATE_LENGTH || !FIELD_TEXT.test(candidate))
    return refuse("no candidate line within " + MAX_CANDIDATE_LENGTH + " characters");
  if (sdpMLineIndex !== undefined && sdpMLineIndex !== null && sdpMLineIndex !== 0)
    return refuse("a candidate of another section");
  const optionalText = (field: unknown) =>
    field === undefined ||
    field === null ||
    (typeof field === "string" && field.length <= 256 && FIELD_TEXT.test(field));
  if (!optionalText(sdpMid) || !optionalText(usernameFragment)) return refuse("a candidate field out of shape");
  const reading: RTCIceCandidateInit = { candidate };
  if (typeof sdpMid === "string") reading.sdpMid = sdpMid;
  if (sdpMLineIndex === 0) reading.sdpMLineIndex = 0;
  if (typeof usernameFragment === "string") reading.usernameFragment = usernameFragment;
  return { ok: true, value: reading };
}
