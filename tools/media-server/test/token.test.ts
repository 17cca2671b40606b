// Token verification, alone and where clients meet it: the validation and upgrade of both signalling paths.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import WebSocket from "ws";
import { verifyToken } from "../src/token.ts";
import { joinRequestParameter } from "./support/joinRequest.ts";
import { useServer } from "./support/server.ts";
import { API_KEY, API_SECRET, joinToken, signRaw } from "./support/tokens.ts";

const now = () => Math.floor(Date.now() / 1000);
const claims = (extra: object = {}) => ({
  iss: API_KEY,
  sub: "player",
  name: "Player",
  nbf: now() - 5,
  exp: now() + 600,
  video: { room: "vede-room-1", roomJoin: true },
  ...extra,
});
const HS256 = { alg: "HS256", typ: "JWT" };

const CASES: { title: string; token: () => Promise<string> | string; accepted: boolean }[] = [
  {
    title: "a token of livekit-server-sdk is accepted",
    token: () => joinToken("vede-room-1", "player"),
    accepted: true,
  },
  { title: "a hand-signed HS256 token is accepted", token: () => signRaw(HS256, claims()), accepted: true },
  {
    title: "a token signed with another secret is refused",
    token: () => signRaw(HS256, claims(), "another-secret-0123456789-0123456789"),
    accepted: false,
  },
  {
    title: "a token of an unknown API key is refused",
    token: () => signRaw(HS256, claims({ iss: "otherkey" })),
    accepted: false,
  },
  { title: "alg none is refused", token: () => signRaw({ alg: "none" }, claims()), accepted: false },
  { title: "alg HS512 is refused", token: () => signRaw({ alg: "HS512" }, claims()), accepted: false },
  { title: "an expired token is refused", token: () => signRaw(HS256, claims({ exp: now() - 60 })), accepted: false },
  {
    title: "a token expired within the leeway is accepted",
    token: () => signRaw(HS256, claims({ exp: now() - 5 })),
    accepted: true,
  },
  {
    title: "a token without expiry is refused",
    token: () => signRaw(HS256, claims({ exp: undefined })),
    accepted: false,
  },
  {
    title: "a token not valid yet is refused",
    token: () => signRaw(HS256, claims({ nbf: now() + 60 })),
    accepted: false,
  },
  {
    title: "a token without identity is refused",
    token: () => signRaw(HS256, claims({ sub: undefined })),
    accepted: false,
  },
  {
    title: "a token without room join is refused",
    token: () => signRaw(HS256, claims({ video: { room: "vede-room-1" } })),
    accepted: false,
  },
  {
    title: "a token without room is refused",
    token: () => signRaw(HS256, claims({ video: { roomJoin: true } })),
    accepted: false,
  },
  { title: "garbage is refused", token: () => "not-a-token", accepted: false },
];

function upgradeStatus(url: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url);
    socket.on("open", () => {
      socket.close();
      resolve(101);
    });
    socket.on("unexpected-response", (_req, res) => resolve(res.statusCode ?? 0));
    socket.on("error", reject);
  });
}

describe("access tokens", () => {
  const context = useServer();

  /** Each signalling path with the query its clients send besides the token. */
  const PATHS = [
    { path: "/rtc", query: "&auto_subscribe=1" },
    { path: "/rtc/v1", query: `&join_request=${joinRequestParameter()}` },
  ];
  for (const { title, token, accepted } of CASES) {
    for (const { path, query } of PATHS) {
      it(`${title} by ${path}/validate and ${path}`, async () => {
        const jwt = encodeURIComponent(await token());
        const validate = await fetch(`${context.httpUrl}${path}/validate?access_token=${jwt}${query}`);
        const text = await validate.text();
        assert.equal(validate.status, accepted ? 200 : 401, text);
        assert.equal(validate.headers.get("access-control-allow-origin"), "*");
        if (accepted) assert.equal(text, "success");
        else assert.notEqual(text, "");
        assert.equal(
          await upgradeStatus(`${context.server.url}${path}?access_token=${jwt}${query}`),
          accepted ? 101 : 401,
        );
      });
    }
  }

  const BAD_JOIN_REQUESTS = [
    { title: "without a join request", query: "" },
    { title: "with a join request that is not base64url", query: "&join_request=a%2Bb" },
    {
      title: "with an undecodable join request",
      query: `&join_request=${Buffer.from([0xff, 0xff]).toString("base64url")}`,
    },
  ];
  for (const { title, query } of BAD_JOIN_REQUESTS) {
    it(`refuses /rtc/v1 and its validation ${title} with 400`, async () => {
      const jwt = await joinToken("vede-room-1", "player");
      const validate = await fetch(`${context.httpUrl}/rtc/v1/validate?access_token=${jwt}${query}`);
      assert.equal(validate.status, 400);
      assert.notEqual(await validate.text(), "");
      assert.equal(await upgradeStatus(`${context.server.url}/rtc/v1?access_token=${jwt}${query}`), 400);
    });
  }

  const GRANTS: {
    title: string;
    video: object;
    expect: { canPublish: boolean; canSubscribe: boolean; canPublishData: boolean };
  }[] = [
    {
      title: "missing rights mean granted",
      video: {},
      expect: { canPublish: true, canSubscribe: true, canPublishData: true },
    },
    {
      title: "data publishing follows publishing",
      video: { canPublish: false },
      expect: { canPublish: false, canSubscribe: true, canPublishData: false },
    },
    {
      title: "explicit rights are kept",
      video: { canPublish: true, canSubscribe: false, canPublishData: false },
      expect: { canPublish: true, canSubscribe: false, canPublishData: false },
    },
  ];
  for (const { title, video, expect } of GRANTS) {
    it(`grant defaults: ${title}`, () => {
      const result = verifyToken(
        signRaw(HS256, claims({ video: { room: "r", roomJoin: true, ...video } })),
        (key) => (key === API_KEY ? API_SECRET : undefined),
        now(),
      );
      assert.ok(result.ok);
      const { canPublish, canSubscribe, canPublishData } = result.claims.video;
      assert.deepEqual({ canPublish, canSubscribe, canPublishData }, expect);
    });
  }
});
