import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { TwirpError } from "livekit-server-sdk";
import { describeFailure } from "../src/media.ts";

const TOKEN = "eyJhbGciOiJIUzI1NiJ9.eyJ2aWRlbyI6eyJyb29tQWRtaW4iOnRydWV9fQ.M_fBvRCPhSOslBWhGENgZ0RlV4lOkJzhFBRZAVPOJ5E";

describe("a room service failure in the log", () => {
  const cases = [
    {
      title: "the real server's refusal of a token keeps its reason, not the token",
      error: new TwirpError("Unauthorized", `invalid token: ${TOKEN}, error: token signature is invalid`, 401),
      line: "401 -: invalid token: [token], error: token signature is invalid",
    },
    {
      title: "a Twirp error with its code",
      error: new TwirpError("Service Unavailable", "no response from servers", 503, "unavailable"),
      line: "503 unavailable: no response from servers",
    },
    { title: "a network failure", error: new TypeError("fetch failed"), line: "TypeError: fetch failed" },
  ];
  for (const { title, error, line } of cases)
    it(title, () => {
      assert.equal(describeFailure(error), line);
    });
});
