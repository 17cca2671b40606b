import { describe, expect, test, vi } from "vitest";
import { act } from "preact/test-utils";
import { quietFakeTimersEachTest } from "../foundation/testing";
import { flush, mountApp, text, texts, type } from "./testing";

const SERVER = { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880" };

/** No features; `/auth/me` answers `me`, and every request is refused with 401 without one. */
const mount = (keys: Record<string, string>, me?: object) =>
  mountApp({ keys, route: (url) => (url.endsWith("/auth/me") && me ? { body: me } : { status: 401, body: {} }) });

quietFakeTimersEachTest();

describe("top-level views", () => {
  test("loading, then the setup panel without a cancel link when no server is known", async () => {
    const { root, app } = mount({});
    expect(root.querySelector(".auth-form")?.textContent).toBe("Загрузка...");
    await flush();
    expect(root.querySelector(".auth-setup-subtitle")?.textContent).toBe("Подключитесь к серверу клуба");
    expect(texts(root, "button")).toEqual(["🔍 Найти сервер автоматически", "Подключиться"]);
    const submit = root.querySelector<HTMLButtonElement>("button[type=submit]")!;
    expect(submit.disabled).toBe(true);
    const field = root.querySelector<HTMLInputElement>("input[placeholder='192.168.1.100']")!;
    await type(field, "   ");
    expect(submit.disabled).toBe(true);
    await act(
      () => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
    );
    expect(root.querySelector(".auth-error")?.textContent).toBe("Введите IP адрес сервера");
    app.dispose();
  });

  test("login form with club name and PC name; Ctrl+Shift+K opens the dialog with the current server", async () => {
    const { root, app } = mount({ ...SERVER, vedeName: "<b>Клуб</b>" });
    await flush();
    await flush();
    expect(root.querySelector(".vede-name")?.textContent).toBe("<b>Клуб</b>");
    expect(root.querySelector(".vede-name b")).toBeNull();
    expect(root.querySelector(".vede-pc")?.textContent).toBe("PC-1");
    expect(root.querySelector("input")?.getAttribute("placeholder")).toBe("Никнейм");
    expect(root.querySelector(".auth-hint")?.textContent).toBe("Ctrl+Shift+K — сменить сервер");
    const key = new KeyboardEvent("keydown", {
      ctrlKey: true,
      shiftKey: true,
      code: "KeyK",
      key: "K",
      cancelable: true,
    });
    await act(() => void window.dispatchEvent(key));
    expect(key.defaultPrevented).toBe(true);
    expect(root.querySelector(".modal-title")?.textContent).toBe("Настройка сервера");
    expect(root.querySelector(".modal-current")?.textContent).toBe("Текущий сервер: http://127.0.0.5:3003");
    expect(texts(root, ".modal-actions button")).toEqual(["Отмена", "Найти", "Подключиться"]);
    expect(texts(root, ".auth-link")).toEqual(["Отмена", "Сбросить настройки сервера"]);
    await act(() => void (root.querySelector(".modal-overlay") as HTMLElement).click());
    expect(root.querySelector(".modal")).toBeNull();
    app.dispose();
  });

  test("the header isolates the player's and the club's names and shows what they hold", async () => {
    const { root, app } = mount(
      { ...SERVER, vede_token: "tok" },
      { guest: { id: 7, nickname: "\u202Eадмин\u202C", status: "online" }, vede: { id: 1, name: "קלאב\n" } },
    );
    await flush();
    expect(text(root, ".header-username")).toBe("\uFFFDадмин\uFFFD");
    expect(root.querySelector(".header-username > bdi")).not.toBeNull();
    expect(text(root, ".logo-club-name")).toBe("קלאב ");
    expect(root.querySelector(".logo-club-name")?.getAttribute("title")).toBe("\u2068קלאב \u2069");
    app.dispose();
  });

  test("while the realtime channel is down: a quiet bar under the header and counts not known; both go when it is back", async () => {
    const { root, app } = mount(
      { ...SERVER, vede_token: "tok" },
      { guest: { id: 7, nickname: "Аня" }, vede: { id: 1, name: "Клуб" } },
    );
    await flush();
    await act(() => app.shared.set({ onlineCount: 3, vedeOnlineCount: 2 }));
    expect(root.querySelector(".connection-bar")).toBeNull();
    await act(() => app.shared.set({ channelLost: true }));
    expect(text(root, ".connection-bar")).toBe("Нет связи с сервером. Переподключение...");
    expect(root.querySelector(".connection-bar")?.getAttribute("role")).toBe("status");
    expect(root.querySelector(".header + .connection-bar")).not.toBeNull();
    expect(text(root, ".online-count")).toBe("— онлайн | — в клубе");
    expect(root.querySelector(".online-count.unknown")).not.toBeNull();
    await act(() => app.shared.set({ channelLost: false }));
    expect(root.querySelector(".connection-bar")).toBeNull();
    expect(text(root, ".online-count")).toBe("3 онлайн | 2 в клубе");
    app.dispose();
  });

  test("main layout header: logo with club, counts at 0, avatar letter upper case, no mic indicator", async () => {
    const { root, app } = mount(
      { ...SERVER, vede_token: "tok" },
      { guest: { id: 7, nickname: "ёжик", status: "dnd" }, vede: { id: 1, name: "Клуб" } },
    );
    await flush();
    expect(root.querySelector(".logo")?.textContent).toBe("Velmora | Клуб");
    expect(root.querySelector(".online-count")?.textContent).toBe("0 онлайн | 0 в клубе");
    expect(root.querySelector(".header-avatar")?.textContent).toBe("Ё");
    expect(root.querySelector(".header-username")?.textContent).toBe("ёжик");
    expect(root.querySelector(".mic-indicator")).toBeNull();
    await act(() => app.shared.set({ hasActiveRoom: true, micMuted: true }));
    expect(root.querySelector(".mic-indicator")?.getAttribute("data-tooltip")).toBe("Микрофон выключен");
    await act(() => void root.querySelector<HTMLElement>(".status-dropdown-trigger")!.click());
    expect(texts(root, ".status-dropdown-item")).toEqual(["В сети", "Отошел", "Не беспокоить", "Невидимка"]);
    expect(root.querySelector(".status-dropdown-item.active")?.textContent).toBe("Не беспокоить");
    await act(() => void document.body.click());
    expect(root.querySelector(".status-dropdown-menu")).toBeNull();
    await act(() => app.showToast("Ошибка", "error"));
    expect(root.querySelector(".toast")?.className).toBe("toast toast-error");
    // Announced: the toast appears inside a polite live region that was there before it.
    expect(root.querySelector("[role=status][aria-live=polite] > .toast")?.textContent).toBe("Ошибка");
    // Icon-only controls are named by their hints; the status dot's colour is also said in words.
    expect([...root.querySelectorAll(".header-right button")].map((b) => b.getAttribute("aria-label"))).toEqual([
      "Изменить статус",
      "Настройки",
      "Выйти",
    ]);
    const trigger = root.querySelector(".status-dropdown-trigger")!;
    expect(document.getElementById(trigger.getAttribute("aria-describedby")!)?.textContent).toBe("Не беспокоить");
    expect(root.querySelector(".mic-indicator")?.getAttribute("aria-label")).toBe("Микрофон выключен");
    app.dispose();
  });

  test("a main view that throws is logged and gives way to the login screen instead of a blank window", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    const { root, sent, app } = mountApp({
      features: [
        () => ({
          slot: "members",
          views: {
            sidebar: () => {
              if (broken) throw new Error("unreadable record");
              return <div class="fine" />;
            },
          },
        }),
      ],
    });
    await flush();
    await flush();
    expect(error).toHaveBeenCalledWith("[App] View error:", new Error("unreadable record"));
    expect(error).toHaveBeenCalledTimes(1);
    expect(sent.map((s) => s.url.replace(SERVER.serverUrl, ""))).toContain("/api/auth/logout");
    expect(root.querySelector("input")?.getAttribute("placeholder")).toBe("Никнейм");
    expect(root.querySelector(".toast")?.textContent).toBe("Вы вышли");
    broken = false;
    await act(() =>
      app.session.state.set({ view: "main", user: { id: 7, username: "Аня", isVedeGuest: true, vedeName: null } }),
    );
    expect(root.querySelector(".fine")).not.toBeNull();
    app.dispose();
  });

  test("the status selector shows the choice at once and falls back after three refusals", async () => {
    const { root, sent, app } = mountApp({
      keys: { ...SERVER, vede_token: "tok" },
      route: (url) =>
        url.endsWith("/auth/me")
          ? { body: { guest: { id: 7, nickname: "Аня", status: "idle" }, vede: { id: 1, name: "Клуб" } } }
          : url.endsWith("/users/status")
            ? { status: 500, body: {} }
            : undefined,
    });
    await flush();
    const dot = () => root.querySelector<HTMLElement>(".status-dropdown-trigger .status-dot")!.style.background;
    expect(dot()).toBe("var(--yellow)");
    await act(() => void root.querySelector<HTMLElement>(".status-dropdown-trigger")!.click());
    const dnd = [...root.querySelectorAll<HTMLElement>(".status-dropdown-item")].find(
      (item) => item.textContent === "Не беспокоить",
    )!;
    await act(() => void dnd.click());
    expect(root.querySelector(".status-dropdown-menu")).toBeNull();
    expect(dot()).toBe("var(--red)");
    await act(async () => void (await vi.advanceTimersByTimeAsync(999)));
    expect(dot()).toBe("var(--red)");
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(sent.filter((request) => request.url.endsWith("/users/status")).map((request) => request.body)).toEqual([
      { status: "dnd" },
      { status: "dnd" },
      { status: "dnd" },
    ]);
    expect(dot()).toBe("var(--yellow)");
    expect(root.querySelector(".toast")?.className).toBe("toast toast-error");
    expect(root.querySelector(".toast")?.textContent).toBe("Не удалось изменить статус");
    await act(() => void root.querySelector<HTMLElement>(".status-dropdown-trigger")!.click());
    expect(root.querySelector(".status-dropdown-item.active")?.textContent).toBe("Отошел");
    app.dispose();
  });
});
