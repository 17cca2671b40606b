// The "join_request" parameter of the single-connection path, as the SDK builds it.
import { gzipSync } from "node:zlib";
import { JoinRequest, WrappedJoinRequest, WrappedJoinRequest_Compression } from "@livekit/protocol";

export function joinRequestParameter(
  request = new JoinRequest(),
  compression = WrappedJoinRequest_Compression.GZIP,
): string {
  const bytes = request.toBinary();
  const joinRequest = compression === WrappedJoinRequest_Compression.GZIP ? gzipSync(bytes) : bytes;
  return Buffer.from(new WrappedJoinRequest({ joinRequest, compression }).toBinary()).toString("base64url");
}
