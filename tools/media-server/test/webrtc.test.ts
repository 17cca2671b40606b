import assert from "node:assert/strict";
import { describe, it } from "node:test";
import {
  acceptInactiveSections,
  acceptsCandidate,
  filterSdpCandidates,
  isOwnCandidate,
  withDtx,
} from "../src/webrtc.ts";

const candidate = (address: string, transport = "udp") =>
  `candidate:1 1 ${transport} 2122260223 ${address} 50000 typ host generation 0`;

describe("ICE candidates", () => {
  const CASES: { title: string; bind: string; candidate: string; accepted: boolean }[] = [
    { title: "loopback from a loopback bind", bind: "127.0.0.1", candidate: candidate("127.0.0.1"), accepted: true },
    { title: "another loopback address", bind: "127.0.0.1", candidate: candidate("127.0.0.5"), accepted: true },
    {
      title: "a LAN address from a loopback bind",
      bind: "127.0.0.1",
      candidate: candidate("192.168.1.20"),
      accepted: false,
    },
    {
      title: "an mDNS name (resolving it would go multicast)",
      bind: "127.0.0.1",
      candidate: candidate("0b1c2d3e-aaaa.local"),
      accepted: false,
    },
    { title: "IPv6", bind: "127.0.0.1", candidate: candidate("::1"), accepted: false },
    { title: "TCP", bind: "127.0.0.1", candidate: candidate("127.0.0.1", "tcp"), accepted: false },
    { title: "a LAN address from a LAN bind", bind: "10.0.0.5", candidate: candidate("10.0.0.7"), accepted: true },
    { title: "loopback from a LAN bind", bind: "10.0.0.5", candidate: candidate("127.0.0.1"), accepted: false },
    { title: "a truncated line", bind: "127.0.0.1", candidate: "candidate:1 1 udp", accepted: false },
  ];
  for (const { title, bind, candidate: line, accepted } of CASES) {
    it(`${accepted ? "tries" : "refuses"} ${title}`, () => {
      assert.equal(acceptsCandidate(bind, line), accepted);
    });
  }

  it("keeps only the wanted candidate lines of a description", () => {
    const sdp = ["v=0", `a=${candidate("127.0.0.1")}`, `a=${candidate("192.0.2.2")}`, "a=end-of-candidates", ""].join(
      "\r\n",
    );
    assert.equal(
      filterSdpCandidates(sdp, (line) => isOwnCandidate("127.0.0.1", line)),
      ["v=0", `a=${candidate("127.0.0.1")}`, "a=end-of-candidates", ""].join("\r\n"),
    );
  });
});

describe("Opus DTX parameter", () => {
  const CASES: { given: string | undefined; dtx: boolean; expected: string }[] = [
    { given: "minptime=10;useinbandfec=1", dtx: true, expected: "minptime=10;useinbandfec=1;usedtx=1" },
    { given: "minptime=10;usedtx=1;useinbandfec=1", dtx: false, expected: "minptime=10;useinbandfec=1" },
    { given: "usedtx=0", dtx: true, expected: "usedtx=1" },
    { given: undefined, dtx: false, expected: "" },
  ];
  for (const { given, dtx, expected } of CASES) {
    it(`${dtx ? "adds" : "removes"} usedtx on "${given ?? ""}"`, () => {
      assert.equal(withDtx(given, dtx), expected);
    });
  }
});

describe("inactive sections of an answer", () => {
  const description = (...ports: string[]) =>
    [
      "v=0",
      ...ports.flatMap((port, i) => [`m=audio ${port} UDP/TLS/RTP/SAVPF 111`, `a=mid:${i}`, `a=ssrc:${i + 1} cname:c`]),
      "",
    ].join("\r\n");
  const withoutSsrc = (sdp: string, ...mids: number[]) =>
    sdp
      .split("\r\n")
      .filter((line) => !mids.some((mid) => line === `a=ssrc:${mid + 1} cname:c`))
      .join("\r\n");

  it("keeps the sections the offer did not reject, without werift's sender, and the rejected ones as they are", () => {
    assert.equal(
      acceptInactiveSections(description("0", "9", "0"), description("9", "9", "0")),
      withoutSsrc(description("9", "9", "0"), 0),
    );
  });

  it("leaves the sections beyond the offer's as they are", () => {
    assert.equal(
      acceptInactiveSections(description("0", "0"), description("9")),
      withoutSsrc(description("9", "0"), 0),
    );
  });
});
