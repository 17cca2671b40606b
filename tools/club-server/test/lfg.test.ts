import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { sleep, TestClub, type Events } from "./helpers.ts";

const post = (fields: Record<string, unknown> = {}) => ({
  game: "Tarkov",
  map: "",
  team_size: 4,
  description: null,
  visibility: "my_vede",
  manual_close: false,
  password: null,
  ...fields,
});

describe("looking-for-group posts", () => {
  let club: TestClub;
  let alice: { token: string; id: number };
  let bob: { token: string; id: number };
  let carol: { token: string; id: number };

  before(async () => {
    club = await TestClub.start();
    alice = await club.signIn("Alice");
    bob = await club.signIn("Bob");
    carol = await club.signIn("Carol");
  });
  after(() => club.close());

  const create = (who: { token: string }, fields: Record<string, unknown> = {}) =>
    club.request("POST", "/lfg", { token: who.token, body: post(fields) });

  const invalid = [
    { case: "empty game", fields: { game: "  " }, error: "Введите название игры" },
    {
      case: "game over 50 characters",
      fields: { game: "x".repeat(51) },
      error: "Название игры не длиннее 50 символов",
    },
    { case: "team of one", fields: { team_size: 1 }, error: "Размер команды: от 2 до 10" },
    { case: "team of eleven", fields: { team_size: 11 }, error: "Размер команды: от 2 до 10" },
    { case: "fractional team", fields: { team_size: 2.5 }, error: "Размер команды: от 2 до 10" },
    { case: "unknown visibility", fields: { visibility: "friends" }, error: "Некорректная видимость поста" },
    { case: "password over 20 characters", fields: { password: "p".repeat(21) }, error: "Пароль: от 1 до 20 символов" },
    { case: "map that is not text", fields: { map: 5 }, error: "Карта: не длиннее 50 символов" },
    {
      case: "manual_close that is not a flag",
      fields: { manual_close: "yes" },
      error: "Некорректный флаг manual_close",
    },
  ];
  for (const { case: name, fields, error } of invalid) {
    test(`creation refuses a ${name}`, async () => {
      const answer = await create(alice, fields);
      assert.equal(answer.status, 400);
      assert.equal(answer.body.error, error);
    });
  }

  test("a created post makes a game room, is announced, and never carries its password", async () => {
    const watcher = await club.connect(bob.token);
    const answer = await create(alice, { game: "CS2", map: "Mirage", password: "secret" });
    assert.equal(answer.status, 201);
    const { game_room } = answer.body;
    assert.deepEqual(Object.keys(game_room).sort(), ["id", "livekit_room"]);

    const announced = await watcher.next("lfg:new");
    assert.equal(announced.id, answer.body.post.id);
    assert.equal(announced.room_name, game_room.livekit_room);
    assert.equal(announced.has_password, true);
    assert.equal(announced.guest_id, alice.id);
    assert.equal(announced.nickname, "Alice");
    assert.equal(announced.vede_id, 1);
    assert.equal(announced.current_players, 0);

    const listed = await club.request("GET", "/lfg?scope=all", { token: bob.token });
    for (const text of [JSON.stringify(answer.body), JSON.stringify(announced), JSON.stringify(listed.body)]) {
      assert.doesNotMatch(text, /secret|scrypt|"password"|passwordHash/);
    }
    const mine = await club.request("GET", "/gamerooms/my", { token: alice.token });
    assert.deepEqual(mine.body, { room: { id: game_room.id, livekit_room: game_room.livekit_room, game: "CS2" } });
    assert.deepEqual((await club.request("GET", "/gamerooms/my", { token: bob.token })).body, {});
  });

  test("scopes list own-club posts, posts shared beyond the club, or all", async () => {
    const ids = {
      club: (await create(alice, { visibility: "my_vede" })).body.post.id,
      clubs: (await create(bob, { visibility: "all_clubs" })).body.post.id,
      everyone: (await create(carol, { visibility: "everyone" })).body.post.id,
    };
    const list = async (query: string) =>
      ((await club.request("GET", `/lfg${query}`, { token: alice.token })).body.posts as { id: number }[])
        .map((p) => p.id)
        .sort();
    const cases = [
      { query: "?scope=my_vede", expected: [ids.club, ids.clubs, ids.everyone] },
      { query: "?scope=all_clubs", expected: [ids.clubs, ids.everyone] },
      { query: "?scope=all", expected: [ids.club, ids.clubs, ids.everyone] },
      { query: "", expected: [ids.club, ids.clubs, ids.everyone] },
    ];
    for (const { query, expected } of cases) assert.deepEqual(await list(query), expected.sort(), query || "no scope");
    const bad = await club.request("GET", "/lfg?scope=nearby", { token: alice.token });
    assert.equal(bad.status, 400);
  });

  test("a new post of the same author closes the older one", async () => {
    const watcher = await club.connect(carol.token);
    const first = (await create(alice, { game: "Rust" })).body.post.id;
    await create(alice, { game: "DayZ" });
    assert.deepEqual(await watcher.next("lfg:closed", (p) => p.id === first), { id: first });
  });

  test("joining a password post needs the right password; its room's token needs the join", async () => {
    const created = await create(alice, { game: "Squad", password: "пароль" });
    const { id } = created.body.post;
    const room = created.body.game_room.livekit_room;

    const early = await club.request("POST", "/livekit/token", { token: bob.token, body: { room } });
    assert.equal(early.status, 403);
    assert.doesNotMatch(early.body.error, /запрещён|Не беспокоить/);

    const attempts = [
      { password: null, status: 403, error: "Для входа нужен пароль" },
      { password: "", status: 403, error: "Для входа нужен пароль" },
      { password: "Пароль", status: 403, error: "Неверный пароль" },
      { password: 1234, status: 400, error: "Пароль: от 1 до 20 символов" },
    ];
    for (const { password, status, error } of attempts) {
      const answer = await club.request("POST", `/lfg/${id}/join`, { token: bob.token, body: { password } });
      assert.equal(answer.status, status, String(password));
      assert.equal(answer.body.error, error);
    }
    const joined = await club.request("POST", `/lfg/${id}/join`, { token: bob.token, body: { password: "пароль" } });
    assert.equal(joined.status, 200);
    assert.deepEqual(joined.body, { success: true, roomName: room, gameRoomId: created.body.game_room.id });
    assert.equal((await club.request("POST", "/livekit/token", { token: bob.token, body: { room } })).status, 200);
  });

  test("after five wrong passwords in a minute from one PC even the right one waits there, under any nickname; other PCs and posts keep their tries", async () => {
    const hunt = (await create(carol, { game: "Hunt", password: "тайна" })).body.post.id;
    const rust = (await create(alice, { game: "Rust", password: "ключ" })).body.post.id;
    const join = (id: number, who: { token: string }, password: string, from = "127.0.0.1") =>
      club.request("POST", `/lfg/${id}/join`, { token: who.token, body: { password }, from });
    for (let guess = 1; guess <= 5; guess++) assert.equal((await join(hunt, bob, `догадка${guess}`)).status, 403);
    const blocked = await join(hunt, bob, "тайна");
    assert.equal(blocked.status, 429);
    assert.equal(blocked.body.error, "Слишком много попыток. Попробуйте через минуту");
    // A fresh nickname on the same PC is no way around the pause.
    const fresh = await club.signIn("Новичок");
    assert.equal((await join(hunt, fresh, "тайна")).status, 429);
    assert.equal((await join(rust, bob, "ключ")).status, 200, "another post");
    assert.equal((await join(hunt, fresh, "тайна", "127.0.0.2")).status, 200, "another PC");
  });

  test("only the author closes a post, and a closed post cannot be joined", async () => {
    const { id } = (await create(bob, { game: "PUBG" })).body.post;
    const watcher = await club.connect(alice.token);
    const foreign = await club.request("DELETE", `/lfg/${id}`, { token: alice.token });
    assert.equal(foreign.status, 403);
    assert.equal((await club.request("DELETE", `/lfg/${id}`, { token: bob.token })).status, 200);
    assert.deepEqual(await watcher.next("lfg:closed", (p) => p.id === id), { id });
    const join = await club.request("POST", `/lfg/${id}/join`, { token: alice.token, body: { password: null } });
    assert.equal(join.status, 404);
    assert.equal((await club.request("DELETE", `/lfg/${id}`, { token: bob.token })).status, 404);
    assert.equal((await club.request("DELETE", "/lfg/abc", { token: bob.token })).status, 400);
  });

  test("only the owner closes a game room; closing it closes its post and its tokens", async () => {
    const created = (await create(carol, { game: "Apex" })).body;
    const room = created.game_room;
    assert.equal((await club.request("DELETE", `/gamerooms/${room.id}`, { token: alice.token })).status, 403);
    assert.equal((await club.request("DELETE", `/gamerooms/${room.id}`, { token: carol.token })).status, 200);
    const status = await club.request("GET", `/gamerooms/${room.id}/status`);
    assert.equal(status.body.status, "closed");
    assert.equal(status.body.time_remaining_ms, 0);
    const listed = (await club.request("GET", "/lfg?scope=all", { token: carol.token })).body.posts as { id: number }[];
    assert.ok(!listed.some((p) => p.id === created.post.id));
    assert.equal(
      (await club.request("POST", "/livekit/token", { token: alice.token, body: { room: room.livekit_room } })).status,
      404,
    );
    assert.equal((await club.request("GET", "/gamerooms/999/status")).status, 404);
  });
});

describe("game-room occupancy and inactivity countdown", () => {
  let club: TestClub;
  let author: { token: string; id: number };
  let player: { token: string; id: number };
  let authorEvents: Events;
  let playerEvents: Events;

  before(async () => {
    club = await TestClub.start({ gameRoomCountdownMs: 700 });
    author = await club.signIn("Author");
    player = await club.signIn("Player");
    authorEvents = await club.connect(author.token);
    playerEvents = await club.connect(player.token);
  });
  after(() => club.close());

  const enter = async (who: { token: string }, events: Events, room: string, count: number) => {
    assert.equal((await club.request("POST", "/livekit/token", { token: who.token, body: { room } })).status, 200);
    events.emit("voice-room-joined", { roomName: room, participantCount: count });
    await events.settle();
  };

  test("the countdown runs below 2 people, stops at 2, and closes the room when it runs out", async () => {
    const created = (await club.request("POST", "/lfg", { token: author.token, body: post({ team_size: 4 }) })).body;
    const { id, livekit_room: room } = created.game_room;
    const status = async () => (await club.request("GET", `/gamerooms/${id}/status`)).body;
    const byRoom = async () => (await club.request("GET", `/gamerooms/by-room/${room}/status`)).body;

    const fresh = await status();
    assert.equal(fresh.participant_count, 0);
    assert.equal(fresh.status, "open");
    assert.ok(fresh.time_remaining_ms > 0 && fresh.time_remaining_ms <= 700);

    await enter(author, authorEvents, room, 1);
    await enter(player, playerEvents, room, 2);
    assert.deepEqual(await authorEvents.next("lfg:update", (p) => p.current_players === 2), {
      id: created.post.id,
      current_players: 2,
    });
    const full = await status();
    assert.equal(full.participant_count, 2);
    assert.equal(full.time_remaining_ms, null);
    assert.deepEqual(await byRoom(), full);

    await sleep(800);
    assert.equal((await status()).status, "open", "2 people keep the room open");

    playerEvents.emit("voice-room-left", { roomName: room, participantCount: 1 });
    await playerEvents.settle();
    const waiting = await status();
    assert.equal(waiting.participant_count, 1);
    assert.ok(waiting.time_remaining_ms > 0 && waiting.time_remaining_ms <= 700);

    assert.deepEqual(await playerEvents.next("lfg:closed", (p) => p.id === created.post.id, 3000), {
      id: created.post.id,
    });
    const closed = await status();
    assert.equal(closed.status, "closed");
    assert.equal(closed.time_remaining_ms, 0);
    assert.equal((await club.request("POST", "/livekit/token", { token: player.token, body: { room } })).status, 404);
    assert.deepEqual((await club.request("GET", "/gamerooms/my", { token: author.token })).body, {});
  });

  test("a full room takes its post down unless the author keeps it; a kept full post refuses joins", async () => {
    const third = await club.signIn("Third");
    for (const manual_close of [false, true]) {
      const created = (
        await club.request("POST", "/lfg", { token: author.token, body: post({ team_size: 2, manual_close }) })
      ).body;
      const room = created.game_room.livekit_room;
      await enter(author, authorEvents, room, 1);
      assert.equal(
        (await club.request("POST", `/lfg/${created.post.id}/join`, { token: player.token, body: { password: null } }))
          .status,
        200,
      );
      await enter(player, playerEvents, room, 2);
      const listed = (await club.request("GET", "/lfg?scope=all", { token: third.token })).body.posts as {
        id: number;
      }[];
      assert.equal(
        listed.some((p) => p.id === created.post.id),
        manual_close,
        `manual_close ${manual_close}`,
      );
      if (manual_close) {
        const join = await club.request("POST", `/lfg/${created.post.id}/join`, {
          token: third.token,
          body: { password: null },
        });
        assert.equal(join.status, 409);
        assert.equal(join.body.error, "Команда уже собрана");
      }
      for (const events of [playerEvents, authorEvents]) {
        events.emit("voice-room-left", { roomName: room, participantCount: 0 });
        await events.settle();
      }
    }
  });
});
