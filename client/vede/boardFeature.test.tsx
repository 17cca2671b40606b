import { describe, expect, it, test, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { LfgPost } from "../foundation/api/wire";
import { quietFakeTimersEachTest, type FakeAnswer } from "../foundation/testing";
import { API, click, fakeRoomsFeature, flush, mountApp, text, texts, type } from "../shell/testing";
import { createBoardFeature, type BoardFeature } from "./boardFeature";
import { POSTS_PAGE } from "./boardUi";
import type { RoomsFeature } from "./roomsFeature";

const post = (id: number, extra: Partial<LfgPost> = {}): LfgPost => ({
  id,
  game: "CS2",
  map: "",
  team_size: 4,
  current_players: 2,
  nickname: "Боб",
  guest_id: 8,
  vede_id: 1,
  vede_name: "Клуб Север",
  visibility: "my_vede",
  has_password: false,
  room_name: `game-${id}`,
  ...extra,
});

function mount(
  posts: LfgPost[] = [],
  route: (path: string, method: string) => FakeAnswer | undefined = () => undefined,
) {
  const { app, root, sent } = mountApp({
    route: (url, method) => {
      const path = url.slice(API.length);
      const routed = route(path, method);
      if (routed) return routed;
      if (path.startsWith("/lfg?scope=")) return { body: { posts } };
      if (path === "/clubs/online") return { body: { online: 2 } };
      if (path === "/gamerooms/my") return { body: {} };
      if (path === "/livekit/token") return { body: { token: "lk" } };
      return undefined;
    },
    features: [fakeRoomsFeature(), createBoardFeature()],
  });
  const rooms = app.features[0] as RoomsFeature;
  const feature = app.features[1] as BoardFeature;
  const requests = (path: string, method = "GET") => sent.filter((s) => s.url === API + path && s.method === method);
  return { app, root, sent, requests, rooms, feature };
}

const card = (root: Element, game: string) =>
  [...root.querySelectorAll(".lfg-card")].find((e) => e.querySelector(".lfg-card-game")?.textContent === game)!;
const key = (field: Element, name: string) =>
  act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));

quietFakeTimersEachTest();

describe("the board under the room panel", () => {
  it("loads with the sign-in, restores the own game room into the sidebar and shows the empty state", async () => {
    const { root, requests, app } = mount([], (path) =>
      path === "/gamerooms/my" ? { body: { room: { id: 4, livekit_room: "game-4", game: "Rust" } } } : undefined,
    );
    await flush();
    expect(requests("/lfg?scope=my_vede").length).toBeGreaterThan(0);
    expect(requests("/clubs/online").length).toBe(requests("/lfg?scope=my_vede").length);
    expect(text(root, ".lfg-title")).toBe("Ищут команду");
    expect(text(root, ".lfg-empty-title")).toBe("Здесь появляются игроки в поиске команды");
    expect(texts(root, ".lfg-empty-hint")).toEqual([
      "Нажми на пост чтобы присоединиться к голосовой комнате игрока.",
      "Или создай свой пост — тебя найдут!",
    ]);
    expect(texts(root, ".room-item-name")).toContain("Rust • ПК");
    expect(root.querySelector(".room-item.active")).toBeNull();
    app.dispose();
  });

  it("cards: game, map, author, lock, players, visibility badge and the one action each", async () => {
    const { root, app, rooms } = mount([
      post(1, { guest_id: 7, nickname: "Аня", game: "Rust", map: "Остров", current_players: undefined }),
      post(2, { game: "PUBG", visibility: "everyone" }),
      post(3, { game: "Squad", has_password: true, visibility: "all_clubs" }),
      post(4, { game: "DayZ" }),
    ]);
    await flush();
    await act(() => {
      rooms.roomList.addRoom(
        {
          id: "in",
          roomName: "game-2",
          token: "t",
          gameName: "PUBG",
          displayName: "Боб",
          isOwner: false,
          isGameRoom: true,
          participantCount: 0,
          participants: [],
        },
        false,
      );
    });
    expect(texts(root, ".lfg-card-game")).toEqual(["Rust", "PUBG", "Squad", "DayZ"]);
    expect(text(card(root, "Rust"), ".lfg-card-map")).toBe("Остров");
    expect(texts(root, ".lfg-card-author")).toEqual(["Аня", "Боб", "Боб", "Боб"]);
    expect(texts(root, ".lfg-card-players")).toEqual(["1/4", "2/4", "2/4", "2/4"]);
    expect(card(root, "Squad").querySelector(".lfg-card-lock")?.getAttribute("data-tooltip")).toBe("Требуется пароль");
    expect(card(root, "DayZ").querySelector(".lfg-card-lock")).toBeNull();
    expect(root.querySelector(".lfg-card-club")).toBeNull();
    const actions = [...root.querySelectorAll(".lfg-card-right button")].map((b) => [
      b.textContent,
      (b as HTMLButtonElement).disabled,
    ]);
    expect(actions).toEqual([
      ["Закрыть поиск", false],
      ["В комнате", true],
      ["Присоединиться", false],
      ["Присоединиться", false],
    ]);
    expect(card(root, "Squad").querySelector(".lfg-join-btn svg")).not.toBeNull();
    expect(card(root, "DayZ").querySelector(".lfg-join-btn svg")).toBeNull();
    app.dispose();
  });

  test.each([
    ["everyone", "Все", "#10b981", "rgba(16,185,129,0.15)"],
    ["all_clubs", "Все клубы", "#6366f1", "rgba(99,102,241,0.15)"],
    ["my_vede", "Мой клуб", "#9ca3af", "rgba(255,255,255,0.06)"],
  ] as const)("visibility %s shows the badge %s", async (visibility, label, color, background) => {
    const { root, app } = mount([post(1, { visibility })]);
    await flush();
    const badge = root.querySelector<HTMLElement>(".lfg-visibility")!;
    expect(badge.textContent).toBe(label);
    expect(badge.style.color).toBe(color);
    expect(badge.style.background.replace(/\s/g, "")).toBe(background);
    app.dispose();
  });

  it("a password post asks in place: Escape closes it, an empty Enter sends nothing, Enter with a password joins", async () => {
    const { root, requests, app } = mount([post(3, { game: "Squad", has_password: true })], (path) =>
      path === "/lfg/3/join" ? { body: { success: true, roomName: "game-3", gameRoomId: 3 } } : undefined,
    );
    await flush();
    await click(card(root, "Squad").querySelector(".lfg-join-btn"));
    const field = () => root.querySelector<HTMLInputElement>(".lfg-password-input")!;
    expect(field().type).toBe("password");
    expect(field().placeholder).toBe("Пароль");
    expect(field().maxLength).toBe(20);
    expect(document.activeElement).toBe(field());
    await key(field(), "Escape");
    expect(root.querySelector(".lfg-password-input")).toBeNull();
    await click(card(root, "Squad").querySelector(".lfg-join-btn"));
    await key(field(), "Enter");
    expect(requests("/lfg/3/join", "POST")).toHaveLength(0);
    await type(field(), "ключ");
    await key(field(), "Enter");
    await flush();
    expect(requests("/lfg/3/join", "POST").map((s) => s.body)).toEqual([{ password: "ключ" }]);
    expect(text(root, ".toast")).toBe("Подключился к Squad");
    expect(text(card(root, "Squad"), ".lfg-join-btn")).toBe("В комнате");
    app.dispose();
  });

  it("the game filter suggests games and typed titles, filters the cards and resets", async () => {
    const { root, app } = mount([
      post(1, { game: "Tarkov" }),
      post(2, { game: "CS2" }),
      post(3, { game: "Tarkov Arena" }),
    ]);
    await flush();
    const field = root.querySelector<HTMLInputElement>(".lfg-filter-input")!;
    expect(field.placeholder).toBe("Поиск игры...");
    await type(field, "tark");
    expect(texts(root, ".lfg-suggestion")).toEqual(["Escape from Tarkov", "Tarkov Arena"]);
    expect(root.querySelector(".lfg-suggestion.custom")?.textContent).toBe("Tarkov Arena");
    expect(texts(root, ".lfg-card-game")).toEqual(["Tarkov", "Tarkov Arena"]);
    await click(root.querySelector(".lfg-suggestion"));
    expect(field.value).toBe("Escape from Tarkov");
    expect(root.querySelector(".lfg-suggestions")).toBeNull();
    expect(texts(root, ".lfg-card-game")).toEqual(["Tarkov", "Tarkov Arena"]);
    expect(root.querySelector(".lfg-filter-reset")?.getAttribute("data-tooltip")).toBe("Сбросить фильтр");
    await click(root.querySelector(".lfg-filter-reset"));
    expect(field.value).toBe("");
    expect(texts(root, ".lfg-card-game")).toEqual(["Tarkov", "CS2", "Tarkov Arena"]);
    expect(root.querySelector(".lfg-filter-reset")).toBeNull();

    await click(card(root, "CS2").querySelector(".lfg-card-game"));
    expect(texts(root, ".lfg-card-game")).toEqual(["CS2"]);
    expect(field.value).toBe("");
    await type(field, "zzz");
    expect(text(root, ".lfg-empty-title")).toBe("Здесь появляются игроки в поиске команды");
    await act(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(root.querySelector(".lfg-suggestions")).toBeNull();
    await type(field, "hunt");
    await act(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await act(async () => void (await vi.advanceTimersByTimeAsync(199)));
    expect(texts(root, ".lfg-suggestion")).toEqual(["Hunt: Showdown"]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(root.querySelector(".lfg-suggestions")).toBeNull();
    await act(() => void field.dispatchEvent(new FocusEvent("focus")));
    expect(texts(root, ".lfg-suggestion")).toEqual(["Hunt: Showdown"]);
    app.dispose();
  });

  it("a club's busiest board draws its first posts, and more on each request", async () => {
    const posts = Array.from({ length: 120 }, (_, i) => post(i + 1, { game: i % 2 ? "CS2" : "Rust" }));
    const { root, app } = mount(posts);
    await flush();
    expect(root.querySelectorAll(".lfg-card")).toHaveLength(POSTS_PAGE);
    expect(text(root, ".lfg-more-btn")).toBe("Показать ещё 70");
    await click(root.querySelector(".lfg-more-btn"));
    expect(root.querySelectorAll(".lfg-card")).toHaveLength(2 * POSTS_PAGE);
    await click(root.querySelector(".lfg-more-btn"));
    expect(root.querySelectorAll(".lfg-card")).toHaveLength(120);
    expect(root.querySelector(".lfg-more-btn")).toBeNull();
    await type(root.querySelector(".lfg-filter-input"), "Rust");
    expect(root.querySelectorAll(".lfg-card")).toHaveLength(60);
    app.dispose();
  });

  it("a menu opened again before its delayed close stays open, and no close outlives the board's view", async () => {
    const { root, feature, app } = mount([post(1, { game: "Hunt" })]);
    await flush();
    const field = root.querySelector<HTMLInputElement>(".lfg-filter-input")!;
    await type(field, "hu");
    await act(() => void field.dispatchEvent(new FocusEvent("blur")));
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    await act(() => void field.dispatchEvent(new FocusEvent("focus")));
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    expect(texts(root, ".lfg-suggestion")).toEqual(["Hunt: Showdown"]);

    const scope = root.querySelector(".lfg-scope-btn")!;
    await click(scope);
    await act(() => void scope.dispatchEvent(new FocusEvent("blur")));
    await act(() => render(null, root));
    const timers = vi.getTimerCount();
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    expect(vi.getTimerCount()).toBe(timers);
    expect(feature.ui.state).toMatchObject({ scopeMenuOpen: true, suggestionsOpen: true });
    app.dispose();
  });

  it("the scope menu reloads with the chosen scope and shows club badges outside the own club", async () => {
    const { root, requests, app } = mount([post(1)]);
    await flush();
    const button = root.querySelector(".lfg-scope-btn")!;
    expect(button.textContent).toBe("Мой клуб");
    expect(root.querySelector(".lfg-card-club")).toBeNull();
    await click(button);
    expect(texts(root, ".lfg-scope-item")).toEqual(["Мой клуб", "Все клубы", "Все посты"]);
    expect(text(root, ".lfg-scope-item.active")).toBe("Мой клуб");
    await click(root.querySelectorAll(".lfg-scope-item")[1]);
    expect(root.querySelector(".lfg-scope-menu")).toBeNull();
    await flush();
    expect(requests("/lfg?scope=all_clubs")).toHaveLength(1);
    expect(button.textContent).toBe("Все клубы");
    expect(text(root, ".lfg-card-club")).toBe("Клуб Север");
    app.dispose();
  });

  it("realtime events add, count and remove posts; sign-out empties the board and reconnecting reloads it", async () => {
    const { root, feature, requests, app } = mount([post(1)]);
    await flush();
    await act(() => feature.realtime!.onNewPost!(post(2, { game: "Rust", vede_id: 1 })));
    await act(() => feature.realtime!.onNewPost!(post(3, { game: "DayZ", vede_id: 2 })));
    expect(texts(root, ".lfg-card-game")).toEqual(["Rust", "CS2"]);
    await act(() => feature.realtime!.onUpdatePost!({ id: 2, current_players: 3 }));
    expect(text(card(root, "Rust"), ".lfg-card-players")).toBe("3/4");
    await act(() => feature.realtime!.onClosedPost!({ id: 1 }));
    expect(texts(root, ".lfg-card-game")).toEqual(["Rust"]);

    const loads = requests("/lfg?scope=my_vede").length;
    const restores = requests("/gamerooms/my").length;
    await act(() => feature.onReconnect!());
    await flush();
    expect(requests("/lfg?scope=my_vede")).toHaveLength(loads + 1);
    expect(requests("/gamerooms/my")).toHaveLength(restores + 1);
    expect(texts(root, ".lfg-card-game")).toEqual(["CS2"]);

    await act(() => app.signOut());
    expect(feature.board.state.lfgPosts).toEqual([]);
    app.dispose();
  });

  it("closing the own game room from its menu takes the own post off the board", async () => {
    const { root, rooms, feature, requests, app } = mount(
      [post(5, { guest_id: 7, nickname: "Аня", room_name: "game-9" })],
      (_path, method) => (method === "DELETE" ? { body: { success: true } } : undefined),
    );
    await flush();
    const room = {
      id: "g",
      roomName: "game-9",
      token: "t",
      gameName: "CS2",
      displayName: "CS2 • LFG",
      isOwner: true,
      isGameRoom: true,
      gameRoomId: 9,
      participantCount: 0,
      participants: [],
    };
    await act(() => void rooms.roomList.addRoom(room, false));
    await act(() => rooms.moderation.closeGameRoom(room, 7));
    await flush();
    expect(requests("/lfg/5", "DELETE")).toHaveLength(1);
    expect(feature.posts()).toEqual([]);
    expect(root.querySelector(".lfg-card")).toBeNull();
    app.dispose();
  });
});

describe("the create-post dialog", () => {
  it("has its fields in order, shows the title field only for another game, keeps its fields when closed", async () => {
    const { root, app } = mount();
    await flush();
    await click([...root.querySelectorAll(".lfg-create-btn")][0]);
    expect(text(root, ".lfg-create-modal h2")).toBe("Создать пост");
    expect(texts(root, ".lfg-create-modal label")).toEqual([
      "Игра",
      "Карта (опционально)",
      "Ищу игроков в команду",
      "Не снимать пост при заполнении",
      "Кто увидит пост",
      "Пароль для входа",
    ]);
    expect(text(root, ".lfg-hint")).toBe("Можно выгнать неподходящего игрока — место освободится для других");
    const game = root.querySelector<HTMLSelectElement>("#lfg-game")!;
    expect(game.value).toBe("Tarkov");
    expect(texts(root, "#lfg-game option")).toHaveLength(13);
    expect(texts(root, "#lfg-team-size option")).toEqual([
      "+1 игрока (всего 2)",
      "+2 игрока (всего 3)",
      "+3 игрока (всего 4)",
      "+4 игрока (всего 5)",
      "+5 игроков (всего 6)",
      "+6 игроков (всего 7)",
      "+7 игроков (всего 8)",
      "+8 игроков (всего 9)",
      "+9 игроков (всего 10)",
    ]);
    expect(texts(root, "#lfg-visibility option")).toEqual(["Только мой клуб", "Все клубы", "Все пользователи"]);
    const password = root.querySelector<HTMLInputElement>("#lfg-password")!;
    expect([password.type, password.placeholder, password.maxLength]).toEqual([
      "password",
      "Оставьте пустым — вход свободный",
      20,
    ]);
    expect(root.querySelector("#lfg-custom-game")).toBeNull();

    await act(() => {
      game.value = "other";
      game.dispatchEvent(new Event("change", { bubbles: true }));
    });
    const custom = root.querySelector<HTMLInputElement>("#lfg-custom-game")!;
    expect([custom.placeholder, custom.maxLength]).toEqual(["Введите название игры", 50]);
    await type(custom, "Deep Rock");
    await type(root.querySelector<HTMLInputElement>("#lfg-map")!, "Hoxxes");
    await click(root.querySelector(".modal-overlay"));
    expect(root.querySelector(".lfg-create-modal")).toBeNull();
    await click(root.querySelector(".lfg-create-btn"));
    expect(root.querySelector<HTMLInputElement>("#lfg-custom-game")?.value).toBe("Deep Rock");
    expect(root.querySelector<HTMLInputElement>("#lfg-map")?.value).toBe("Hoxxes");
    await click(
      [...root.querySelectorAll(".lfg-create-modal .modal-actions button")].find((b) => b.textContent === "Отмена")!,
    );
    expect(root.querySelector(".lfg-create-modal")).toBeNull();
    app.dispose();
  });

  it("the post being created shows a disabled close until the server's post takes its place", async () => {
    const { root, feature, sent, requests, app } = mount([], (path, method) =>
      path === "/lfg" && method === "POST" ? { hang: true } : undefined,
    );
    await flush();
    await click(root.querySelector(".lfg-create-btn"));
    await act(
      () => void root.querySelector(".lfg-create-modal")!.dispatchEvent(new Event("submit", { cancelable: true })),
    );
    const creating = root.querySelector<HTMLButtonElement>(".lfg-card .lfg-close-btn")!;
    expect([creating.textContent, creating.disabled]).toEqual(["Закрыть поиск", true]);
    await click(creating);
    expect(text(root, ".toast")).not.toBe("Поиск закрыт");
    expect(sent.filter((s) => s.method === "DELETE")).toEqual([]);

    await act(() =>
      feature.realtime!.onNewPost!(post(40, { game: "Tarkov", guest_id: 7, nickname: "Аня", current_players: 1 })),
    );
    expect(texts(root, ".lfg-card-game")).toEqual(["Tarkov"]);
    const close = root.querySelector<HTMLButtonElement>(".lfg-card .lfg-close-btn")!;
    expect(close.disabled).toBe(false);
    await click(close);
    await flush();
    expect(text(root, ".toast")).toBe("Поиск закрыт");
    expect(requests("/lfg/40", "DELETE")).toHaveLength(1);
    app.dispose();
  });

  it("asks before leaving an owned game room with players; a click on the backdrop keeps the dialog and the room", async () => {
    const { root, rooms, requests, app } = mount();
    await flush();
    await act(() => {
      rooms.roomList.addRoom(
        {
          id: "g",
          roomName: "game-9",
          token: null,
          gameName: "CS2",
          displayName: "CS2 • LFG",
          isOwner: true,
          isGameRoom: true,
          gameRoomId: 9,
          participantCount: 2,
          participants: [],
        },
        false,
      );
    });
    await click(root.querySelector(".lfg-create-btn"));
    await act(
      () => void root.querySelector(".lfg-create-modal")!.dispatchEvent(new Event("submit", { cancelable: true })),
    );
    const confirmation = [...root.querySelectorAll(".modal")].find(
      (m) => m.querySelector(".modal-title")?.textContent === "Создать новый пост?",
    )!;
    expect(text(confirmation, ".modal-message")).toBe(
      "Ты в комнате с игроками. Создать новый пост? Ты выйдешь, но они смогут продолжить.",
    );
    expect(texts(confirmation, "button")).toEqual(["Отмена", "Создать"]);
    await click(confirmation.parentElement);
    await flush();
    expect(texts(root, ".modal-title")).toEqual(["Создать пост"]);
    expect(rooms.roomList.state.rooms).toHaveLength(1);
    expect(requests("/lfg", "POST")).toHaveLength(0);

    await act(
      () => void root.querySelector(".lfg-create-modal")!.dispatchEvent(new Event("submit", { cancelable: true })),
    );
    const asked = [...root.querySelectorAll(".modal")].find(
      (m) => m.querySelector(".modal-title")?.textContent === "Создать новый пост?",
    )!;
    await click([...asked.querySelectorAll("button")].find((b) => b.textContent === "Создать")!);
    await flush();
    expect(requests("/lfg", "POST")).toHaveLength(1);
    expect(rooms.roomList.state.rooms.find((room) => room.id === "g")).toBeUndefined();
    expect(root.querySelector(".lfg-create-modal")).toBeNull();
    app.dispose();
  });
});
