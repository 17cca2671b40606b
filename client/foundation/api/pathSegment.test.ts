import { describe, expect, test } from "vitest";
import { createEndpoint } from "../endpoint";
import { memoryStore } from "../storage";
import { fakeFetch } from "../testing";
import { realTimers } from "../timers";
import { createHttp } from "./http";
import { createApi, type Api } from "./index";

const BASE = "http://127.0.0.5:3003";

function setup() {
  const { fetch, sent } = fakeFetch(() => ({ body: {} }));
  const endpoint = createEndpoint(memoryStore({ serverUrl: BASE, livekitUrl: "ws://127.0.0.5:7880" }));
  return { api: createApi({ http: createHttp(fetch), endpoint, timers: realTimers }), sent };
}

describe("game-room and post path parameters from outside stay one segment", () => {
  test.each<[string, (api: Api) => Promise<unknown>, string]>([
    [
      "a room name with a slash and a query",
      (a) => a.gamerooms.statusByRoom("x/../../users?all=1"),
      "/gamerooms/by-room/x%2F..%2F..%2Fusers%3Fall%3D1/status",
    ],
    [
      "a private room name with a fragment",
      (a) => a.gamerooms.privateRoomStatus("vede-custom-a#b"),
      "/private-room/status/vede-custom-a%23b",
    ],
    ["a game-room id with a slash", (a) => a.gamerooms.status("3/close"), "/gamerooms/3%2Fclose/status"],
    ["a game-room id to delete with a space", (a) => a.gamerooms.close("t", "3 4"), "/gamerooms/3%204"],
    [
      "a plain room name is unchanged",
      (a) => a.gamerooms.statusByRoom("vede-lfg-12_a"),
      "/gamerooms/by-room/vede-lfg-12_a/status",
    ],
    [
      "a post id to close with a slash",
      (a) => a.lfg.close("t", "5/../../gamerooms/1"),
      "/lfg/5%2F..%2F..%2Fgamerooms%2F1",
    ],
    ["a post id to join with a query", (a) => a.lfg.join("t", "5?x=1", null), "/lfg/5%3Fx%3D1/join"],
  ])("%s", async (_, call, path) => {
    const { api, sent } = setup();
    await call(api);
    expect(sent.map((request) => request.url)).toEqual([BASE + "/api" + path]);
  });

  test.each<[string, (api: Api) => Promise<{ kind: string }>]>([
    ["a room name of two dots", (a) => a.gamerooms.statusByRoom("..")],
    ["a private room name of one dot", (a) => a.gamerooms.privateRoomStatus(".")],
    ["an empty game-room id", (a) => a.gamerooms.close("t", "")],
    ["a post id of two dots", (a) => a.lfg.join("t", "..", "secret")],
  ])("%s is not sent and answers as a failed request", async (_, call) => {
    const { api, sent } = setup();
    const reply = await call(api);
    expect(sent).toEqual([]);
    expect(reply).toMatchObject({
      kind: "network",
      error: expect.objectContaining({ message: expect.stringMatching(/^Invalid path parameter/) }),
    });
  });
});
