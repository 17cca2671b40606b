import assert from "node:assert/strict";
import { gzipSync } from "node:zlib";
import { describe, it } from "node:test";
import { JoinRequest, SessionDescription, WrappedJoinRequest, WrappedJoinRequest_Compression } from "@livekit/protocol";
import { MAX_SIGNAL_FRAME_BYTES } from "../src/config.ts";
import { decodeJoinRequest } from "../src/joinRequest.ts";
import { joinRequestParameter } from "./support/joinRequest.ts";

const OFFER = new SessionDescription({ type: "offer", sdp: "v=0\r\n", id: 1 });
const wrapped = (joinRequest: Uint8Array, compression: number) =>
  Buffer.from(new WrappedJoinRequest({ joinRequest, compression }).toBinary()).toString("base64url");

describe("join request of the single-connection path", () => {
  for (const compression of [WrappedJoinRequest_Compression.NONE, WrappedJoinRequest_Compression.GZIP]) {
    it(`reads the offer of a request with compression ${WrappedJoinRequest_Compression[compression]}`, () => {
      const decoded = decodeJoinRequest(
        joinRequestParameter(new JoinRequest({ publisherOffer: OFFER, reconnect: true }), compression),
      );
      assert.ok(decoded.ok, decoded.ok ? "" : decoded.error);
      assert.equal(decoded.request.publisherOffer?.sdp, "v=0\r\n");
      assert.equal(decoded.request.publisherOffer?.id, 1);
      assert.equal(decoded.request.reconnect, true);
    });
  }

  const REFUSED: { title: string; parameter: string | null; error: RegExp }[] = [
    { title: "no parameter", parameter: null, error: /missing/ },
    { title: "a parameter that is not base64url", parameter: "a+b/c", error: /base64url/ },
    {
      title: "bytes that are no wrapped request",
      parameter: Buffer.from([0xff, 0xff]).toString("base64url"),
      error: /undecodable/,
    },
    {
      title: "a compressed request that unpacks beyond a signal frame",
      parameter: wrapped(gzipSync(Buffer.alloc(MAX_SIGNAL_FRAME_BYTES + 1)), WrappedJoinRequest_Compression.GZIP),
      error: /unpacks beyond the signal size/,
    },
    {
      title: "an uncompressed request larger than a signal frame",
      parameter: wrapped(new Uint8Array(MAX_SIGNAL_FRAME_BYTES + 1), WrappedJoinRequest_Compression.NONE),
      error: /too large/,
    },
    {
      title: "an unknown compression",
      parameter: wrapped(new Uint8Array(), 7),
      error: /unknown join request compression 7/,
    },
    {
      title: "gzip that is not gzip",
      parameter: wrapped(new Uint8Array([1, 2, 3]), WrappedJoinRequest_Compression.GZIP),
      error: /does not unpack/,
    },
  ];
  for (const { title, parameter, error } of REFUSED) {
    it(`refuses ${title}`, () => {
      const decoded = decodeJoinRequest(parameter);
      assert.equal(decoded.ok, false);
      assert.match(decoded.ok ? "" : decoded.error, error);
    });
  }
});
