import { describe, expect, test } from "vitest";
import fc from "fast-check";
import { MAX_CANDIDATE_LENGTH, MAX_DESCRIPTION_LENGTH, readCandidate, readDescription } from "./signals";
import { AUDIO_SECTION, DATA_SECTION, sessionDescription } from "./testing";

// How the engine's parser sees a description: lines split at LF, a CR before it dropped.
const engineLines = (sdp: string) => sdp.split("\n").map((line) => line.replace(/\r$/, ""));
const mediaLines = (sdp: string) => engineLines(sdp).filter((line) => line.startsWith("m="));

const printable = fc.string({ unit: fc.integer({ min: 0x20, max: 0x7e }).map((code) => String.fromCharCode(code)) });
const attribute = fc.tuple(fc.stringMatching(/^[a-z][a-z0-9-]{0,15}$/), printable).map(([name, value]) => {
  return `a=${name}:${value}`;
});
const section = (kind: string, profile = "UDP/TLS/RTP/SAVPF") =>
  fc
    .tuple(fc.integer({ min: 0, max: 65535 }), fc.array(attribute, { maxLength: 20 }))
    .map(([port, attributes]) => [`m=${kind} ${port} ${profile} 96`, ...attributes]);
const otherSection = fc.oneof(
  section("video"),
  section("audio"),
  section("application", "UDP/DTLS/SCTP"),
  fc.constant(DATA_SECTION),
  fc.constant(AUDIO_SECTION),
);
const session = ["v=0", "o=- 1 2 IN IP4 127.0.0.1", "s=-", "t=0 0"];
const join = (lines: string[], end: string) => lines.join(end) + end;
const lineEnd = fc.constantFrom("\r\n", "\n");

describe("a session description from a peer", () => {
  test("what a browser writes for one video track passes as it is", () => {
    for (const type of ["offer", "answer"] as const)
      expect(readDescription(sessionDescription(type), type)).toEqual({ ok: true, value: sessionDescription(type) });
  });

  test.each<[string, unknown, string]>([
    ["no object", "v=0", "not an offer"],
    ["null", null, "not an offer"],
    ["another type", { type: "pranswer", sdp: sessionDescription("offer").sdp }, "not an offer"],
    [
      "no version line first",
      { type: "offer", sdp: "s=-\r\nv=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n" },
      "no version line",
    ],
    [
      "a line that is no field",
      { type: "offer", sdp: sessionDescription("offer").sdp + "hello\r\n" },
      "a line that is not a field",
    ],
    [
      "a lone carriage return",
      { type: "offer", sdp: sessionDescription("offer").sdp + "a=x\rm=audio 9 RTP/AVP 0\r\n" },
      "characters beyond printable ASCII",
    ],
    [
      "a NUL",
      { type: "offer", sdp: sessionDescription("offer").sdp + "a=x\u0000\r\n" },
      "characters beyond printable ASCII",
    ],
    ["a section line without a kind", { type: "offer", sdp: "v=0\r\nm=\r\n" }, "a section of no kind"],
  ])("%s is refused", (_, value, reason) => {
    expect(readDescription(value, "offer")).toEqual({ ok: false, reason });
  });

  test("the size limit holds to the character", () => {
    const base = sessionDescription("offer").sdp!;
    const fill = (length: number) => base + "a=x:" + "y".repeat(length - base.length - 6) + "\r\n";
    expect(readDescription({ type: "offer", sdp: fill(MAX_DESCRIPTION_LENGTH) }, "offer").ok).toBe(true);
    expect(readDescription({ type: "offer", sdp: fill(MAX_DESCRIPTION_LENGTH + 1) }, "offer")).toEqual({
      ok: false,
      reason: MAX_DESCRIPTION_LENGTH + 1 + " characters",
    });
  });

  test("anything at all is read without throwing, and what passes is one video section the engine sees as one", () => {
    const anyDescription = fc.oneof(
      fc.anything(),
      fc.record({ type: fc.constantFrom("offer", "answer"), sdp: fc.oneof(fc.string(), printable, fc.anything()) }),
      fc
        .tuple(fc.array(fc.oneof(attribute, fc.string()), { maxLength: 30 }), lineEnd)
        .map(([lines, end]) => ({ type: "offer", sdp: join(["v=0", ...lines], end) })),
    );
    fc.assert(
      fc.property(anyDescription, (value) => {
        const reading = readDescription(value, "offer");
        if (!reading.ok) return typeof reading.reason === "string" && reading.reason !== "";
        const sdp = reading.value.sdp!;
        const media = mediaLines(sdp);
        return (
          reading.value.type === "offer" &&
          sdp.length <= MAX_DESCRIPTION_LENGTH &&
          /^[\x20-\x7e\r\n]*$/.test(sdp) &&
          media.length === 1 &&
          media[0].startsWith("m=video ")
        );
      }),
      { numRuns: 2000 },
    );
  });

  test("one video section with any attributes passes; any section beside it, anywhere, is refused", () => {
    fc.assert(
      fc.property(section("video"), fc.array(attribute, { maxLength: 5 }), lineEnd, (video, head, end) => {
        const lines = [...session, ...head, ...video];
        fc.pre(join(lines, end).length <= MAX_DESCRIPTION_LENGTH);
        return readDescription({ type: "offer", sdp: join(lines, end) }, "offer").ok;
      }),
    );
    fc.assert(
      fc.property(section("video"), otherSection, fc.boolean(), lineEnd, (video, other, before, end) => {
        const sections = before ? [...other, ...video] : [...video, ...other];
        const reading = readDescription({ type: "offer", sdp: join([...session, ...sections], end) }, "offer");
        return !reading.ok;
      }),
    );
  });
});

describe("a candidate from a peer", () => {
  test("a browser's candidate passes with its standard fields only", () => {
    const candidate = "candidate:1591488808 1 udp 2122260223 127.0.0.1 53828 typ host generation 0";
    expect(readCandidate({ candidate, sdpMid: "0", sdpMLineIndex: 0, usernameFragment: "BXcB", extra: 1 })).toEqual({
      ok: true,
      value: { candidate, sdpMid: "0", sdpMLineIndex: 0, usernameFragment: "BXcB" },
    });
    expect(readCandidate({ candidate, sdpMid: null, sdpMLineIndex: null })).toEqual({ ok: true, value: { candidate } });
  });

  test.each<[string, unknown]>([
    ["no object", "candidate:1"],
    ["no text", { candidate: 5 }],
    ["a line break", { candidate: "candidate:1\r\na=x" }],
    ["too long", { candidate: "c".repeat(MAX_CANDIDATE_LENGTH + 1) }],
    ["another section", { candidate: "c", sdpMLineIndex: 2 }],
    ["a mid of another shape", { candidate: "c", sdpMid: 0 }],
  ])("%s is refused", (_, value) => {
    expect(readCandidate(value).ok).toBe(false);
  });

  test("anything at all is read without throwing; what passes is one short printable line", () => {
    fc.assert(
      fc.property(
        fc.oneof(
          fc.anything(),
          fc.record({ candidate: fc.string({ maxLength: 1200 }), sdpMid: fc.anything(), sdpMLineIndex: fc.anything() }),
        ),
        (value) => {
          const reading = readCandidate(value);
          if (!reading.ok) return true;
          const { candidate, sdpMLineIndex } = reading.value;
          return (
            typeof candidate === "string" &&
            candidate.length <= MAX_CANDIDATE_LENGTH &&
            /^[\x20-\x7e]*$/.test(candidate) &&
            (sdpMLineIndex === undefined || sdpMLineIndex === 0)
          );
        },
      ),
      { numRuns: 2000 },
    );
  });
});
