import { describe, expect, it, test, vi } from "vitest";
import { NAME_MAX_LENGTH } from "../foundation/displayText";
import { CHAT_INPUT_LIMIT, RoomChat, type RoomChatDeps } from "./roomChat";

function setup(
  options: {
    stored?: string | null;
    sends?: boolean;
    active?: string | null;
    connected?: boolean;
    clock?: { ms: number };
  } = {},
) {
  const store = new Map<string, string>();
  if (options.stored != null) store.set("chatSoundMuted", options.stored);
  const sent: string[] = [];
  const playMessageSound = vi.fn();
  const timers: Array<() => void> = [];
  const deps: RoomChatDeps = {
    activeRoomId: () => (options.active === undefined ? "room-1" : options.active),
    voiceConnection: () =>
      options.connected === false
        ? null
        : {
            sendChatMessage: async (text: string) => {
              sent.push(text);
              return options.sends ?? true;
            },
          },
    username: () => "Аня",
    playMessageSound,
    storage: { getItem: (key) => store.get(key) ?? null, setItem: (key, value) => void store.set(key, value) },
    now: () => options.clock?.ms ?? 5000,
    random: () => 0.5,
    setTimeout: (fn) => timers.push(fn),
  };
  return { chat: new RoomChat(deps), sent, playMessageSound, store, timers };
}

const incoming = (id: string, sender = "Боб") => ({ id, text: `m${id}`, sender, timestamp: 1 });

describe("room chat", () => {
  it("sends the trimmed input and records its own copy", async () => {
    const { chat, sent } = setup();
    chat.setInput("  привет  ");
    await chat.sendChatMessage();
    expect(sent).toEqual(["привет"]);
    expect(chat.state.input).toBe("");
    expect(chat.messagesOf("room-1")).toEqual([
      { id: expect.stringMatching(/^5000-[0-9a-z]{9}$/), text: "привет", sender: "Аня", timestamp: 5000, isOwn: true },
    ]);
  });

  test.each([
    ["blank input", { input: "   " }, []],
    ["no voice connection", { input: "x", connected: false }, []],
    ["no active room", { input: "x", active: null }, []],
  ])("nothing is sent with %s", async (_title, { input, ...options }, expected) => {
    const { chat, sent } = setup(options);
    chat.setInput(input);
    await chat.sendChatMessage();
    expect(sent).toEqual(expected);
  });

  it("a failed send still clears the input and records nothing", async () => {
    const { chat } = setup({ sends: false });
    chat.setInput("hello");
    await chat.sendChatMessage();
    expect(chat.state.input).toBe("");
    expect(chat.messagesOf("room-1")).toEqual([]);
  });

  it("cuts the input to 500 characters", () => {
    const { chat } = setup();
    chat.setInput("я".repeat(600));
    expect(chat.state.input).toHaveLength(500);
  });

  it("keeps the last 100 messages and drops a repeated id", () => {
    const { chat } = setup();
    for (let i = 0; i < 101; i += 1) chat.handleChatMessage(incoming(String(i)));
    chat.handleChatMessage(incoming("100"));
    const messages = chat.messagesOf("room-1");
    expect(messages).toHaveLength(100);
    expect(messages[0].id).toBe("1");
    expect(messages[99].id).toBe("100");
  });

  test.each([
    ["someone else's message with sound on plays the cue", null, "Боб", 1, false],
    ["own name marks the message own and stays silent", null, "Аня", 0, true],
    ["muted sound stays silent", "true", "Боб", 0, false],
    ["a stored text other than true means sound on", "yes", "Боб", 1, false],
  ])("%s", (_title, stored, sender, sounds, isOwn) => {
    const { chat, playMessageSound } = setup({ stored });
    chat.handleChatMessage(incoming("1", sender));
    expect(playMessageSound).toHaveBeenCalledTimes(sounds);
    expect(chat.messagesOf("room-1")[0].isOwn).toBe(isOwn);
  });

  it("a flood of messages rings once a second at most", () => {
    const clock = { ms: 10_000 };
    const { chat, playMessageSound } = setup({ clock });
    const rings = [0, 300, 999, 1000, 1500, 2100, 5000].map((at, index) => {
      clock.ms = 10_000 + at;
      chat.handleChatMessage(incoming(String(index), "Боб"));
      return playMessageSound.mock.calls.length;
    });
    expect(rings).toEqual([1, 1, 1, 2, 2, 3, 4]);
    expect(chat.messagesOf("room-1")).toHaveLength(7);
  });

  it("a received message longer than the input holds is cut; the sender's name too", () => {
    const { chat } = setup();
    chat.handleChatMessage({ ...incoming("1", "Б".repeat(5000)), text: "а".repeat(100_000) });
    const [message] = chat.messagesOf("room-1");
    expect(Array.from(message.text)).toHaveLength(CHAT_INPUT_LIMIT);
    expect(message.text.endsWith("…")).toBe(true);
    expect(Array.from(message.sender)).toHaveLength(NAME_MAX_LENGTH);
    chat.handleChatMessage({ ...incoming("2"), text: "я".repeat(CHAT_INPUT_LIMIT) });
    expect(chat.messagesOf("room-1")[1].text).toBe("я".repeat(CHAT_INPUT_LIMIT));
  });

  it("stores the sound toggle so it survives a restart", () => {
    const { chat, store } = setup();
    chat.toggleChatSoundMuted();
    expect(store.get("chatSoundMuted")).toBe("true");
    expect(chat.state.chatSoundMuted).toBe(true);
    chat.toggleChatSoundMuted();
    expect(store.get("chatSoundMuted")).toBe("false");
  });

  it("sign-out drops the histories and the unsent input, not the sound choice", () => {
    const { chat } = setup();
    chat.handleChatMessage(incoming("1"));
    chat.setInput("пароль от вайфая");
    chat.toggleChatSoundMuted();
    chat.clear();
    expect(chat.state).toEqual({ roomChats: {}, input: "", chatSoundMuted: true });
  });

  it("drops received messages while no room is active", () => {
    const { chat } = setup({ active: null });
    chat.handleChatMessage(incoming("1"));
    expect(chat.state.roomChats).toEqual({});
  });

  it("scrolls the message area to its bottom after a message", () => {
    const { chat, timers } = setup();
    const area = document.createElement("div");
    Object.defineProperty(area, "scrollHeight", { value: 640 });
    chat.setScrollArea(area);
    chat.handleChatMessage(incoming("1"));
    expect(area.scrollTop).toBe(0);
    timers.forEach((fn) => fn());
    expect(area.scrollTop).toBe(640);
  });
});
