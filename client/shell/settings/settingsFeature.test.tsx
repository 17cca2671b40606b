import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "preact/test-utils";
import { createAudioOutput } from "../../foundation/audioOutput";
import { memoryStore } from "../../foundation/storage";
import { fakeBridge, quietFakeTimersEachTest, VERSION_FILE } from "../../foundation/testing";
import { click, flush, mountApp, text, texts, type } from "../testing";
import { createRoomsFeature, type RoomsFeature } from "../../vede/roomsFeature";
import { FakeAudioContext, FakeRoom, fakeMedia } from "../../voice/testing/fakes";
import { createSettingsFeature, type SettingsFeature } from "./settingsFeature";

const DEVICES = [
  { kind: "audioinput", deviceId: "default", label: "" },
  { kind: "audioinput", deviceId: "mic-usb-0001", label: "USB Микрофон" },
  { kind: "audioinput", deviceId: "abcdef0123456789", label: "" },
  { kind: "audiooutput", deviceId: "spk-2", label: "Наушники" },
  { kind: "audiooutput", deviceId: "0123456789abcdef", label: "" },
  { kind: "videoinput", deviceId: "cam", label: "Камера" },
];

function fakeDevices() {
  const listeners = new Set<() => void>();
  let devices = DEVICES;
  return {
    enumerateDevices: async () => devices as unknown as MediaDeviceInfo[],
    addEventListener: (_type: string, listener: () => void) => void listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => void listeners.delete(listener),
    change(next: typeof DEVICES) {
      devices = next;
      listeners.forEach((listener) => listener());
    },
    /** What the system names once the page may capture; it says nothing of the change. */
    grant(next: typeof DEVICES) {
      devices = next;
    },
    listeners,
  };
}

function mount(stored: Record<string, string> = {}, { trayAvailable = true } = {}) {
  const rooms: FakeRoom[] = [];
  let autostart = false;
  let nextEventId = 1;
  const bridge = fakeBridge({
    "plugin:autostart|is_enabled": () => autostart,
    "plugin:autostart|enable": () => void (autostart = true),
    "plugin:autostart|disable": () => void (autostart = false),
    get_minimize_to_tray: () => trayAvailable && stored.minimizeToTray !== "false",
    get_tray_available: () => trayAvailable,
    set_minimize_to_tray: () => "saved",
    "plugin:global-shortcut|register": () => null,
    "plugin:global-shortcut|unregister": () => null,
    start_ptt_listener: () => null,
    stop_ptt_listener: () => "stopped",
    show_mute_overlay: () => null,
    set_overlay_state: () => null,
    "plugin:event|listen": () => nextEventId++,
    "plugin:event|unlisten": () => null,
  });
  const storage = memoryStore(stored);
  const devices = fakeDevices();
  const playTone = vi.fn();
  const output = createAudioOutput({ makeContext: () => new FakeAudioContext({}) as unknown as AudioContext });
  vi.spyOn(output, "route");
  const { app, root } = mountApp({
    route: (url) => (url.endsWith("/livekit/token") ? { body: { token: "lk-token" } } : undefined),
    bridge: bridge.bridge,
    features: [
      createSettingsFeature({ storage, mediaDevices: devices, window, output }),
      createRoomsFeature({
        storage,
        voice: {
          createRoom: () => {
            const room = new FakeRoom();
            room.localParticipant.identity = "7";
            rooms.push(room);
            return room;
          },
          media: fakeMedia(),
          playTone,
          window,
          output,
        },
      }),
    ],
  });
  const settings = app.features[0] as SettingsFeature;
  const roomsFeature = app.features[1] as RoomsFeature;
  const commands = (prefix: string) => bridge.calls.filter((c) => c.cmd.startsWith(prefix));
  return { app, root, rooms, storage, devices, settings, roomsFeature, bridge, commands, playTone, output };
}

const choose = (select: Element | null, value: string) =>
  act(() => {
    (select as HTMLSelectElement).value = value;
    select!.dispatchEvent(new Event("change", { bubbles: true }));
  });
const keyDown = (key: string, held: KeyboardEventInit = {}) =>
  act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true, ...held })));
const keyUp = (key: string, held: KeyboardEventInit = {}) =>
  act(() => void window.dispatchEvent(new KeyboardEvent("keyup", { key, ...held })));
const mouseDown = (button: number) =>
  act(() => void window.dispatchEvent(new MouseEvent("mousedown", { button, cancelable: true })));
/** The description of the row whose label is `label` (the n-th such row). */
const rowDescription = (root: Element, label: string, n = 0) => {
  const rows = [...root.querySelectorAll(".setting-row")].filter(
    (row) => row.querySelector(".setting-label")?.textContent === label,
  );
  return rows[n]?.querySelector(".setting-description")?.textContent ?? null;
};

async function openDialog(stored: Record<string, string> = {}, host: { trayAvailable?: boolean } = {}) {
  const ctx = mount(stored, host);
  await flush();
  await click(ctx.root.querySelector('.header-btn[data-tooltip="Настройки"]'));
  return ctx;
}

quietFakeTimersEachTest();

describe("the settings dialog", () => {
  it("opens from the gear on the sound tab and closes by its button or the backdrop, never by a click inside", async () => {
    const { root, app } = await openDialog();
    expect(text(root, ".settings-modal .modal-title")).toBe("Настройки");
    expect(texts(root, ".settings-tab")).toEqual(["Звук", "Приложение"]);
    expect(text(root, ".settings-tab.active")).toBe("Звук");
    expect(texts(root, ".settings-section h3")).toEqual([
      "Устройства ввода/вывода",
      "Громкость",
      "Режим микрофона",
      "Горячие клавиши",
      "Обработка звука",
    ]);
    await click(root.querySelectorAll(".settings-tab")[1]);
    expect(text(root, ".settings-tab.active")).toBe("Приложение");
    await click(root.querySelector(".settings-section"));
    expect(root.querySelector(".settings-modal")).not.toBeNull();
    await click(root.querySelector(".modal-overlay"));
    expect(root.querySelector(".settings-modal")).toBeNull();
    expect(app.feature("settings")?.settingsDialog.get().open).toBe(false);

    await click(root.querySelector('.header-btn[data-tooltip="Настройки"]'));
    expect(text(root, ".settings-tab.active")).toBe("Звук");
    await click([...root.querySelectorAll(".modal-actions button")].find((b) => b.textContent === "Закрыть")!);
    expect(root.querySelector(".settings-modal")).toBeNull();
    app.dispose();
  });

  it("lists the audio devices, names unnamed ones by their id, follows device changes, and hands the choice on", async () => {
    const { root, app, settings, devices, output } = await openDialog();
    const [micSelect, speakerSelect] = root.querySelectorAll(".device-select");
    expect(texts(micSelect, "option")).toEqual([
      "По умолчанию",
      "Микрофон default",
      "USB Микрофон",
      "Микрофон abcdef01",
    ]);
    expect(texts(speakerSelect, "option")).toEqual(["По умолчанию", "Наушники", "Динамик 01234567"]);
    await choose(micSelect, "mic-usb-0001");
    await choose(speakerSelect, "spk-2");
    expect(settings.audioSettings.get()).toMatchObject({ micDeviceId: "mic-usb-0001", speakerDeviceId: "spk-2" });
    // The page's own sounds (cues, tones, amplified players) go to the chosen speakers too.
    expect(output.route).toHaveBeenLastCalledWith("spk-2");
    await choose(speakerSelect, "default");
    expect(output.route).toHaveBeenLastCalledWith("");

    await act(() => devices.change(DEVICES.slice(3, 4)));
    await flush();
    expect(texts(root.querySelector(".device-select")!, "option")).toEqual(["По умолчанию"]);
    app.dispose();
    expect(devices.listeners.size).toBe(0);
  });

  it("reads the devices again when the dialog opens: the system names them only once the page may capture", async () => {
    const ctx = mount();
    await act(() => ctx.devices.change([{ kind: "audiooutput", deviceId: "", label: "" }]));
    await flush();
    ctx.devices.grant(DEVICES);
    await click(ctx.root.querySelector('.header-btn[data-tooltip="Настройки"]'));
    await flush();
    const speakerSelect = ctx.root.querySelectorAll(".device-select")[1];
    expect(texts(speakerSelect, "option")).toEqual(["По умолчанию", "Наушники", "Динамик 01234567"]);
    ctx.app.dispose();
  });

  it("stores volumes as they move and shows them in percent; they survive a restart, 0 included", async () => {
    const { root, app, storage, settings } = await openDialog({ inputVolume: "abc" });
    expect(rowDescription(root, "Микрофон", 1)).toBe("100%");
    await type(root.querySelector(".volume-input"), "0");
    await type(root.querySelector(".volume-output"), "150");
    expect([storage.getItem("inputVolume"), storage.getItem("outputVolume")]).toEqual(["0", "150"]);
    expect([rowDescription(root, "Микрофон", 1), rowDescription(root, "Динамики", 1)]).toEqual(["0%", "150%"]);
    expect(settings.audioSettings.get()).toMatchObject({ inputVolume: 0, outputVolume: 150 });
    app.dispose();
    document.body.innerHTML = "";

    const again = mount({ inputVolume: "0", outputVolume: "150" });
    expect((again.app.features[0] as SettingsFeature).audioSettings.get()).toMatchObject({
      inputVolume: 0,
      outputVolume: 150,
    });
    again.app.dispose();
  });

  it("switches the mode, its descriptions and noise suppression", async () => {
    const { root, app, settings } = await openDialog();
    expect(rowDescription(root, "Режим передачи")).toBe("Микрофон всегда включен");
    expect(rowDescription(root, "Клавиша микрофона")).toBe("Нажать для вкл/выкл");
    await choose(root.querySelector(".mode-select"), "ptt");
    expect(rowDescription(root, "Режим передачи")).toBe("Нажми и говори");
    expect(rowDescription(root, "Клавиша микрофона")).toBe("Зажать для разговора");
    expect(settings.audioSettings.get()).toMatchObject({ pttMode: true, pttKey: "`" });

    const suppression = '.settings-section .toggle[aria-label="Подавление шума"]';
    const toggle = root.querySelector(suppression)!;
    expect(toggle.className).toBe("toggle active");
    await click(toggle);
    expect(root.querySelector(suppression)!.className).toBe("toggle");
    expect(settings.audioSettings.get().noiseSuppression).toBe(false);
    app.dispose();
  });
});

describe("voice activation, the release delay and the sound processing", () => {
  quietFakeTimersEachTest();

  it("voice activation is off by default; its threshold survives a restart and shows on the meter", async () => {
    const { root, app, storage, settings } = await openDialog();
    const threshold = '.settings-section .toggle[aria-label="Порог активации"]';
    expect(rowDescription(root, "Порог активации")).toBe("Выкл.: передаётся всё, что слышит микрофон");
    expect(root.querySelector(".threshold-slider")).toBeNull();
    await click(root.querySelector(threshold)!);
    expect(settings.audioSettings.get().activationThreshold).toBe(-40);
    await type(root.querySelector(".threshold-slider"), "-25");
    expect(rowDescription(root, "Порог активации")).toBe("Тише -25 дБ ничего не передаётся");
    expect(storage.getItem("activationThreshold")).toBe("-25");
    expect((root.querySelector(".mic-level-threshold") as HTMLElement).style.left).toBe("58%");
    app.dispose();
    document.body.innerHTML = "";

    const again = mount({ activationThreshold: "-25" });
    expect((again.app.features[0] as SettingsFeature).audioSettings.get().activationThreshold).toBe(-25);
    again.app.dispose();
    document.body.innerHTML = "";

    const off = await openDialog({ activationThreshold: "-25" });
    await click(off.root.querySelector(threshold)!);
    expect(off.storage.getItem("activationThreshold")).toBeNull();
    expect(off.settings.audioSettings.get().activationThreshold).toBeNull();
    off.app.dispose();
  });

  it("push-to-talk shows the release delay instead of the threshold; the delay survives a restart", async () => {
    const { root, app, storage, settings } = await openDialog({ activationThreshold: "-30" });
    await choose(root.querySelector(".mode-select"), "ptt");
    expect(root.querySelector(".threshold-slider")).toBeNull();
    expect(root.querySelector(".mic-level-threshold")).toBeNull();
    expect(rowDescription(root, "Задержка отпускания")).toBe("0 мс после отпускания клавиши");
    await type(root.querySelector(".release-delay-slider"), "250");
    expect(storage.getItem("pttReleaseDelay")).toBe("250");
    expect(settings.audioSettings.get()).toMatchObject({ pttReleaseDelay: 250, activationThreshold: -30 });
    app.dispose();
    document.body.innerHTML = "";

    const again = mount({ pttReleaseDelay: "250" });
    expect((again.app.features[0] as SettingsFeature).audioSettings.get().pttReleaseDelay).toBe(250);
    again.app.dispose();
  });

  it("echo cancellation is on and strong suppression off by default; strong suppression needs suppression on", async () => {
    const { root, app, settings } = await openDialog();
    const toggle = (name: string) =>
      root.querySelector(`.settings-section .toggle[aria-label="${name}"]`) as HTMLButtonElement;
    expect(settings.audioSettings.get()).toMatchObject({ echoCancellation: true, strongNoiseSuppression: false });
    await click(toggle("Эхоподавление"));
    await click(toggle("Усиленное подавление шума"));
    expect(settings.audioSettings.get()).toMatchObject({ echoCancellation: false, strongNoiseSuppression: true });
    await click(toggle("Подавление шума"));
    expect(toggle("Усиленное подавление шума").disabled).toBe(true);
    expect(toggle("Усиленное подавление шума").getAttribute("aria-checked")).toBe("false");
    app.dispose();
  });
});

describe("recording hotkeys", () => {
  const buttons = (root: Element) => root.querySelectorAll(".hotkey-btn");

  it("shows held modifiers, records Ctrl+Shift and the key of Й as Q, and makes it the mute shortcut", async () => {
    const { root, app, storage, settings, commands } = await openDialog();
    await flush();
    expect(commands("plugin:global-shortcut").map((c) => c.args.shortcuts)).toEqual([["Backquote"]]);
    expect(texts(root, ".hotkey-btn")).toEqual(["`", "Не назначено"]);
    await click(buttons(root)[0]);
    expect(buttons(root)[0].className).toBe("hotkey-btn recording");
    expect(text(root, ".hotkey-btn.recording")).toBe("Нажмите клавишу...");
    await keyDown("Shift", { shiftKey: true });
    expect(text(root, ".hotkey-btn.recording")).toBe("Shift + ...");
    await keyUp("Shift");
    expect(text(root, ".hotkey-btn.recording")).toBe("Нажмите клавишу...");
    await keyDown("Control", { ctrlKey: true });
    await keyDown("Shift", { ctrlKey: true, shiftKey: true });
    expect(text(root, ".hotkey-btn.recording")).toBe("Ctrl+Shift + ...");
    await mouseDown(0); // a left click records nothing
    await keyDown("Й", { ctrlKey: true, shiftKey: true });
    expect(root.querySelector(".hotkey-btn.recording")).toBeNull();
    expect(texts(root, ".hotkey-btn")).toEqual(["Ctrl+Shift+Q", "Не назначено"]);
    expect(storage.getItem("micHotkey")).toBe("Ctrl+Shift+Q");
    expect(text(root, ".toast")).toBe("Горячая клавиша сохранена");
    expect(settings.audioSettings.get().pttKey).toBe("Ctrl+Shift+Q");
    await flush();
    expect(commands("plugin:global-shortcut").map((c) => [c.cmd.split("|")[1], c.args.shortcuts])).toEqual([
      ["register", ["Backquote"]],
      ["unregister", ["Backquote"]],
      ["register", ["Ctrl+Shift+Q"]],
    ]);
    // Recording has ended: keys are the window's again.
    await keyDown("F5");
    expect(storage.getItem("micHotkey")).toBe("Ctrl+Shift+Q");
    app.dispose();
  });

  it("refuses reserved combinations and the other hotkey, keeping the old value", async () => {
    const { root, app, storage } = await openDialog({ micHotkey: "q" });
    for (const [kind, press, notice] of [
      [0, () => keyDown("F12"), "Эта комбинация зарезервирована системой"],
      [0, () => keyDown("F4", { altKey: true }), "Эта комбинация зарезервирована системой"],
      [0, () => keyDown("ё", { ctrlKey: true }), "Эта комбинация зарезервирована системой"],
      [1, () => keyDown("Q", { shiftKey: false }), 'Клавиша уже используется для "Микрофон"'],
    ] as const) {
      await click(buttons(root)[kind]);
      await press();
      expect(text(root, ".toast")).toBe(notice);
      expect(root.querySelector(".hotkey-btn.recording")).toBeNull();
    }
    expect([storage.getItem("micHotkey"), storage.getItem("deafenHotkey")]).toEqual(["q", null]);
    app.dispose();
  });

  it("switches the recorded kind, takes mouse buttons, and resets with the cross", async () => {
    const { root, app, storage, settings, commands } = await openDialog();
    await click(buttons(root)[0]);
    await click(buttons(root)[1]);
    expect(text(root, ".hotkey-btn.recording")).toBe("Нажмите клавиши...");
    await mouseDown(3);
    expect(storage.getItem("deafenHotkey")).toBe("Mouse4");
    await click(buttons(root)[0]);
    await mouseDown(1);
    expect(texts(root, ".hotkey-btn")).toEqual(["Mouse3", "Mouse4"]);
    await flush();
    // Mouse buttons are no shortcuts: the back-quote shortcut went and nothing came instead.
    expect(commands("plugin:global-shortcut").map((c) => c.cmd.split("|")[1])).toEqual(["register", "unregister"]);

    await click(root.querySelector(".hotkey-reset"));
    expect(texts(root, ".hotkey-btn")).toEqual(["Не назначено", "Mouse4"]);
    expect(storage.getItem("micHotkey")).toBeNull();
    expect(settings.audioSettings.get().pttKey).toBe("");
    expect(root.querySelectorAll(".hotkey-reset")).toHaveLength(1);
    app.dispose();
  });

  it("closing the dialog ends a recording under way", async () => {
    const { root, app, storage } = await openDialog();
    await click(buttons(root)[0]);
    await click(root.querySelector(".modal-overlay"));
    await keyDown("F5");
    expect(storage.getItem("micHotkey")).toBe("`");
    app.dispose();
  });
});

describe("the application tab", () => {
  it("toggles autostart and minimize to tray through the host; the tray description flips", async () => {
    const { root, app, commands, storage } = await openDialog({ minimizeToTray: "true" });
    await click(root.querySelectorAll(".settings-tab")[1]);
    expect(texts(root, ".settings-section h3")).toEqual(["Поведение", "О приложении"]);
    expect(rowDescription(root, "Версия")).toBe(`Velmora Vede v${VERSION_FILE}`);
    expect(rowDescription(root, "Сворачивать в трей")).toBe("При закрытии — в трей");
    const [autostart, tray] = root.querySelectorAll(".settings-section .toggle");
    expect([autostart.className, tray.className]).toEqual(["toggle", "toggle active"]);

    await click(autostart);
    await flush();
    expect(text(root, ".toast")).toBe("Автозапуск включен");
    expect(root.querySelectorAll(".settings-section .toggle")[0].className).toBe("toggle active");

    await click(tray);
    await flush();
    expect(rowDescription(root, "Сворачивать в трей")).toBe("При закрытии — выход");
    expect(text(root, ".toast")).toBe("При закрытии — выход из приложения");
    expect(storage.getItem("minimizeToTray")).toBe("false");
    expect(commands("set_minimize_to_tray").map((c) => c.args)).toEqual([{ enabled: false }]);
    expect(commands("plugin:autostart").map((c) => c.cmd)).toEqual([
      "plugin:autostart|is_enabled",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
    ]);
    app.dispose();
  });

  it("without a notification area the tray switch is off and locked, and the row says why", async () => {
    const { root, app, commands } = await openDialog({ minimizeToTray: "true" }, { trayAvailable: false });
    await click(root.querySelectorAll(".settings-tab")[1]);
    expect(rowDescription(root, "Сворачивать в трей")).toBe("Область уведомлений недоступна: окно закрывается");
    const tray = root.querySelectorAll<HTMLButtonElement>(".settings-section .toggle")[1];
    expect([tray.className, tray.disabled, tray.getAttribute("aria-checked")]).toEqual(["toggle", true, "false"]);
    await click(tray);
    await flush();
    expect(commands("set_minimize_to_tray")).toEqual([]);
    expect(rowDescription(root, "Сворачивать в трей")).toBe("Область уведомлений недоступна: окно закрывается");
    app.dispose();
  });
});

describe("microphone modes in the own room", () => {
  async function inOwnRoom() {
    const ctx = mount();
    await flush();
    await click(ctx.root.querySelector(".room-connect-btn"));
    await flush();
    return { ...ctx, room: ctx.rooms[0] };
  }

  it("the owner's mute: the notice, then a mute with tone and overlay; when already muted only the notice", async () => {
    const { root, app, settings, room, commands, playTone } = await inOwnRoom();
    await act(() => settings.realtime!.onRoomMuted!({}));
    expect(text(root, ".toast")).toBe("Владелец комнаты заглушил ваш микрофон");
    expect(room.localParticipant.micTrack.muted).toBe(true);
    expect(app.shared.get().micMuted).toBe(true);
    expect(playTone.mock.calls).toEqual([[300]]);
    expect(commands("show_mute_overlay").map((c) => c.args)).toEqual([{ muted: true }]);

    await act(() => settings.realtime!.onRoomMuted!({ by: "Вова" }));
    expect(text(root, ".toast")).toBe("Вова заглушил ваш микрофон");
    expect(text(root, ".voice-btn.mute")).toBe(" Микрофон выкл.");
    expect(playTone).toHaveBeenCalledTimes(1);
    expect(commands("show_mute_overlay")).toHaveLength(1);
    app.dispose();
  });

  it("with an open microphone the back-quote shortcut toggles mute with tones and the overlay", async () => {
    const { app, bridge, commands, playTone } = await inOwnRoom();
    const register = commands("plugin:global-shortcut|register")[0];
    const press = () => act(() => bridge.callbacks.get(register.args.handler as number)!({ state: "Pressed" }));
    await press();
    await act(() => bridge.callbacks.get(register.args.handler as number)!({ state: "Released" }));
    await press();
    expect(playTone.mock.calls).toEqual([[300], [500]]);
    expect(commands("show_mute_overlay").map((c) => c.args)).toEqual([{ muted: true }, { muted: false }]);
    expect(app.shared.get().micMuted).toBe(false);
    app.dispose();
  });

  it("choosing Рация while connected mutes, drops the shortcut and starts the host listener; back again opens", async () => {
    const { root, app, room, commands } = await inOwnRoom();
    await click(root.querySelector('.header-btn[data-tooltip="Настройки"]'));
    await choose(root.querySelector(".mode-select"), "ptt");
    await flush();
    expect(room.localParticipant.micTrack.muted).toBe(true);
    expect(app.shared.get().micMuted).toBe(true);
    expect(commands("start_ptt_listener").map((c) => c.args)).toEqual([{ key: "`" }]);
    expect(commands("plugin:global-shortcut").map((c) => c.cmd.split("|")[1])).toEqual(["register", "unregister"]);

    await choose(root.querySelector(".mode-select"), "voice");
    await flush();
    expect(room.localParticipant.micTrack.muted).toBe(false);
    expect(commands("stop_ptt_listener")).toHaveLength(1);
    app.dispose();
  });
});

describe("the in-game overlay", () => {
  afterEach(() => vi.restoreAllMocks());

  async function inGame(stored: Record<string, string> = {}) {
    const focus = vi.spyOn(document, "hasFocus").mockReturnValue(false);
    const ctx = mount(stored);
    await flush();
    await click(ctx.root.querySelector(".room-connect-btn"));
    await flush();
    const room = ctx.rooms[0];
    const overlay = () => ctx.commands("set_overlay_state").map((call) => call.args);
    const speaks = async (identity: string, name: string, speaking: boolean) => {
      const participant = room.remoteParticipants.get(identity) ?? room.addRemote(identity, name);
      participant.isSpeaking = speaking;
      await act(() => room.emit("activeSpeakersChanged", []));
      await flush();
    };
    const windowFocus = async (focused: boolean) => {
      focus.mockReturnValue(focused);
      await act(() => void window.dispatchEvent(new Event(focused ? "focus" : "blur")));
      await flush();
    };
    return { ...ctx, room, overlay, speaks, windowFocus };
  }

  it("names who speaks while the window is not in front, and nobody once it is", async () => {
    const game = await inGame();
    await game.speaks("a", "Аня", true);
    await game.speaks("b", "Боря", true);
    await game.speaks("a", "Аня", false);
    await game.windowFocus(true);
    expect(game.overlay()).toEqual([
      { mutedBadge: false, speakers: ["Аня"] },
      { mutedBadge: false, speakers: ["Аня", "Боря"] },
      { mutedBadge: false, speakers: ["Боря"] },
      { mutedBadge: false, speakers: [] },
    ]);
    game.app.dispose();
  });

  it("with the sound tab's badge on, the muted badge stays while the microphone is off, and the choice is kept", async () => {
    const game = await inGame();
    await click(game.root.querySelector('.header-btn[data-tooltip="Настройки"]'));
    const badge = '.settings-section .toggle[aria-label="Показывать значок, пока микрофон выключен"]';
    expect(game.root.querySelector(badge)!.className).toBe("toggle");
    expect(rowDescription(game.root, "Показывать значок, пока микрофон выключен")).toBe("Поверх игры, в углу экрана");
    await click(game.root.querySelector(badge));
    expect(game.root.querySelector(badge)!.className).toBe("toggle active");
    expect(game.storage.getItem("showMutedBadge")).toBe("true");
    await click(game.root.querySelector(".voice-btn.mute"));
    await flush();
    expect(game.commands("show_mute_overlay").map((call) => call.args)).toEqual([{ muted: true }]);
    await click(game.root.querySelector(".voice-btn.mute"));
    await flush();
    expect(game.overlay()).toEqual([
      { mutedBadge: true, speakers: [] },
      { mutedBadge: false, speakers: [] },
    ]);
    game.app.dispose();
  });

  it("the badge's choice is off by default and read back at the next start", async () => {
    for (const [stored, on] of [
      [{}, false],
      [{ showMutedBadge: "true" }, true],
      [{ showMutedBadge: "false" }, false],
    ] as const) {
      const game = await inGame(stored);
      await click(game.root.querySelector(".voice-btn.mute"));
      await flush();
      expect(game.overlay()).toEqual(on ? [{ mutedBadge: true, speakers: [] }] : []);
      game.app.dispose();
    }
  });

  it("leaving the room takes the overlay away", async () => {
    const game = await inGame({ showMutedBadge: "true" });
    await click(game.root.querySelector(".voice-btn.mute"));
    await game.speaks("a", "Аня", true);
    await click(game.root.querySelector(".voice-btn.disconnect"));
    await flush();
    expect(game.overlay().slice(-1)).toEqual([{ mutedBadge: false, speakers: [] }]);
    game.app.dispose();
  });
});
