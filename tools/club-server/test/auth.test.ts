import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { TestClub } from "./helpers.ts";

describe("sign-in and session", () => {
  let club: TestClub;
  before(async () => {
    club = await TestClub.start({ clubName: "Тестовый клуб", seats: { aaaa000011112222: "ПК-7" } });
  });
  after(() => club.close());

  test("discovery probe answers the club name at the server root", async () => {
    const answer = await club.request("GET", "/info");
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.body, { name: "Тестовый клуб" });
  });

  test("nickname sign-in answers token, guest and club; /auth/me knows the token", async () => {
    const login = await club.request("POST", "/auth/login", { body: { nickname: "  Alice  ", hardware_id: null } });
    assert.equal(login.status, 200);
    assert.equal(login.body.success, true);
    assert.match(login.body.token, /^[A-Za-z0-9_-]{40,}$/);
    assert.deepEqual(login.body.guest, { id: login.body.guest.id, nickname: "Alice", status: "online" });
    assert.deepEqual(login.body.vede, { id: 1, name: "Тестовый клуб" });

    const me = await club.request("GET", "/auth/me", { token: login.body.token });
    assert.equal(me.status, 200);
    assert.deepEqual(me.body.guest, login.body.guest);
    assert.deepEqual(me.body.vede, login.body.vede);
  });

  const refusals = [
    { case: "missing nickname", body: { hardware_id: null }, error: "Введите никнейм" },
    { case: "blank nickname", body: { nickname: "   " }, error: "Введите никнейм" },
    { case: "nickname of one character", body: { nickname: "я" }, error: "Никнейм минимум 2 символа" },
    {
      case: "nickname over 50 characters",
      body: { nickname: "ж".repeat(51) },
      error: "Никнейм не длиннее 50 символов",
    },
    { case: "nickname that is not text", body: { nickname: 42 }, error: "Введите никнейм" },
    {
      case: "machine id with a slash",
      body: { nickname: "Bob", hardware_id: "../etc" },
      error: "Некорректный идентификатор компьютера",
    },
  ];
  for (const { case: name, body, error } of refusals) {
    test(`login refuses a ${name} with 400 and a Russian text`, async () => {
      const answer = await club.request("POST", "/auth/login", { body });
      assert.equal(answer.status, 400);
      assert.deepEqual(answer.body, { success: false, error });
    });
  }

  test("a body that is not a JSON object is refused", async () => {
    for (const body of ["{nope", "[1,2]", '"text"']) {
      const answer = await club.request("POST", "/auth/login", { body });
      assert.equal(answer.status, 400, body);
      assert.equal(answer.body.error, "Некорректный JSON");
    }
  });

  test("a nickname held by a signed-in guest is taken, except from that guest's own machine", async () => {
    await club.signIn("Carol", "cccc000011112222");
    const other = await club.request("POST", "/auth/login", {
      body: { nickname: "carol", hardware_id: "dddd000011112222" },
    });
    assert.equal(other.status, 409);
    assert.deepEqual(other.body, { success: false, error: "Никнейм уже занят" });
    const noMachine = await club.request("POST", "/auth/login", { body: { nickname: "CAROL", hardware_id: null } });
    assert.equal(noMachine.status, 409);
    const same = await club.request("POST", "/auth/login", {
      body: { nickname: "Carol", hardware_id: "cccc000011112222" },
    });
    assert.equal(same.status, 200);
  });

  test("a nickname is free again once its guest signed out", async () => {
    const first = await club.signIn("Dave");
    await club.request("POST", "/auth/logout", { token: first.token });
    const again = await club.signIn("Dave");
    assert.equal(again.id, first.id, "the same guest comes back");
  });

  test("machine sign-in works only after the machine was saved for a guest", async () => {
    const machine = "eeee000011112222";
    const before = await club.request("POST", "/auth/hardware", { body: { hardware_id: machine } });
    assert.equal(before.body.success, false);
    assert.equal(before.body.token, undefined);

    const erin = await club.signIn("Erin", machine);
    const save = await club.request("POST", "/auth/hardware/save", {
      token: erin.token,
      body: { hardware_id: machine },
    });
    assert.equal(save.status, 200);

    const auto = await club.request("POST", "/auth/hardware", { body: { hardware_id: machine } });
    assert.equal(auto.body.success, true);
    assert.equal(auto.body.guest.id, erin.id);
    assert.notEqual(auto.body.token, erin.token);
    assert.equal((await club.request("GET", "/auth/me", { token: auto.body.token })).status, 200);
  });

  test("signing out ends the session, by header or by the unload notice's body", async () => {
    const byHeader = await club.signIn("Frank");
    assert.equal((await club.request("POST", "/auth/logout", { token: byHeader.token })).status, 200);
    assert.equal((await club.request("GET", "/auth/me", { token: byHeader.token })).status, 401);

    const byBody = await club.signIn("Grace");
    // The unload notices carry no header at all.
    assert.equal((await club.request("POST", "/auth/logout", { body: {} })).status, 200);
    assert.equal((await club.request("GET", "/auth/me", { token: byBody.token })).status, 200);
    assert.equal((await club.request("POST", "/logout", { body: { token: byBody.token } })).status, 200);
    assert.equal((await club.request("GET", "/auth/me", { token: byBody.token })).status, 401);
    assert.equal((await club.request("POST", "/logout", { body: {} })).status, 400);
  });

  const guarded = [
    ["GET", "/auth/me"],
    ["POST", "/auth/hardware/save"],
    ["POST", "/users/ping"],
    ["POST", "/users/status"],
    ["GET", "/clubs/members"],
    ["GET", "/clubs/online"],
    ["POST", "/livekit/token"],
    ["POST", "/livekit/kick"],
    ["POST", "/livekit/mute"],
    ["POST", "/livekit/clear-bans"],
    ["GET", "/gamerooms/my"],
    ["DELETE", "/gamerooms/1"],
    ["GET", "/lfg?scope=all"],
    ["POST", "/lfg"],
    ["DELETE", "/lfg/1"],
    ["POST", "/lfg/1/join"],
  ];
  test("every signed-in request answers 401 to a missing or unknown token", async () => {
    for (const [method, path] of guarded) {
      for (const token of [undefined, "not-a-token"]) {
        const answer = await club.request(method, path, { token, body: method === "GET" ? undefined : {} });
        assert.equal(answer.status, 401, `${method} ${path} with ${token ?? "no token"}`);
        assert.equal(answer.body.error, "Требуется авторизация");
      }
    }
  });

  test("status takes the four values only", async () => {
    const { token } = await club.signIn("Heidi");
    for (const status of ["idle", "dnd", "invisible", "online"]) {
      const answer = await club.request("POST", "/users/status", { token, body: { status } });
      assert.equal(answer.status, 200, status);
    }
    for (const status of ["away", "", null, 1]) {
      const answer = await club.request("POST", "/users/status", { token, body: { status } });
      assert.equal(answer.status, 400, String(status));
      assert.equal(answer.body.error, "Некорректный статус");
    }
    assert.equal((await club.request("POST", "/users/ping", { token })).status, 200);
  });

  test("CORS allows any origin, preflight included", async () => {
    const preflight = await fetch(`${club.server.url}/api/auth/login`, {
      method: "OPTIONS",
      headers: {
        Origin: "veriv://app",
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "authorization, content-type",
      },
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get("access-control-allow-origin"), "*");
    assert.match(preflight.headers.get("access-control-allow-headers") ?? "", /Authorization/);
    assert.match(preflight.headers.get("access-control-allow-methods") ?? "", /DELETE/);
    const refused = await club.request("GET", "/nowhere");
    assert.equal(refused.status, 404);
    assert.equal(refused.headers.get("access-control-allow-origin"), "*");
  });
});

describe("PCs bound from the start", () => {
  test("a restarted server signs each bound PC in as the same guest again; sessions of before are gone", async () => {
    const machines = { aaaa000011112222: "Аня", bbbb000011112222: "Боря" };
    const first = await TestClub.start({ machines });
    const before = await first.request("POST", "/auth/hardware", { body: { hardware_id: "bbbb000011112222" } });
    await first.close();
    const second = await TestClub.start({ machines });
    try {
      assert.equal((await second.request("GET", "/auth/me", { token: before.body.token })).status, 401);
      const after = await second.request("POST", "/auth/hardware", { body: { hardware_id: "bbbb000011112222" } });
      assert.equal(after.body.success, true);
      assert.deepEqual([after.body.guest.id, after.body.guest.nickname], [before.body.guest.id, "Боря"]);
      assert.deepEqual([before.body.guest.id, before.body.guest.nickname], [2, "Боря"]);
    } finally {
      await second.close();
    }
  });
});
