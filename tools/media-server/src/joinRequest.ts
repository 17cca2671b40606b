// The join request of the single-connection signalling path: the "join_request" query parameter holds a
// base64url WrappedJoinRequest, whose JoinRequest may be gzip-compressed.
import { gunzipSync } from "node:zlib";
import { JoinRequest, WrappedJoinRequest, WrappedJoinRequest_Compression } from "@livekit/protocol";
import { MAX_SIGNAL_FRAME_BYTES } from "./config.ts";

export type DecodedJoinRequest = { ok: true; request: JoinRequest } | { ok: false; error: string };

/**
 * Decodes the parameter. The unpacked request is held to the size of a signal frame: it carries an SDP offer,
 * as a signal request does, and a small compressed parameter must not unpack into an unbounded one.
 */
export function decodeJoinRequest(parameter: string | null): DecodedJoinRequest {
  if (!parameter) return { ok: false, error: "missing join request" };
  if (!/^[A-Za-z0-9_-]+={0,2}$/.test(parameter)) return { ok: false, error: "join request is not base64url" };
  let wrapped: WrappedJoinRequest;
  try {
    wrapped = WrappedJoinRequest.fromBinary(Buffer.from(parameter, "base64url"));
  } catch {
    return { ok: false, error: "undecodable join request" };
  }
  let bytes: Uint8Array;
  switch (wrapped.compression) {
    case WrappedJoinRequest_Compression.NONE:
      bytes = wrapped.joinRequest;
      break;
    case WrappedJoinRequest_Compression.GZIP:
      try {
        bytes = gunzipSync(wrapped.joinRequest, { maxOutputLength: MAX_SIGNAL_FRAME_BYTES });
      } catch (error) {
        const tooLarge = (error as NodeJS.ErrnoException).code === "ERR_BUFFER_TOO_LARGE";
        return {
          ok: false,
          error: tooLarge ? "join request unpacks beyond the signal size" : "join request does not unpack",
        };
      }
      break;
    default:
      return { ok: false, error: `unknown join request compression ${String(wrapped.compression)}` };
  }
  if (bytes.length > MAX_SIGNAL_FRAME_BYTES) return { ok: false, error: "join request too large" };
  try {
    return { ok: true, request: JoinRequest.fromBinary(bytes) };
  } catch {
    return { ok: false, error: "undecodable join request" };
  }
}
