// Per-room chat histories, the shared input line and the stored sound toggle.
import { newMessageId, type ReceivedChatMessage } from "../voice/chatData";
import { cutText, NAME_MAX_LENGTH } from "../foundation/displayText";
import type { RoomId } from "../foundation/contracts";
import { createStore, type Store } from "../foundation/store";

export const CHAT_HISTORY_LIMIT = 100;
export const CHAT_INPUT_LIMIT = 500;
export const CHAT_SOUND_KEY = "chatSoundMuted";
/** A flood of messages rings once a second at most. */
const CHAT_SOUND_INTERVAL_MS = 1000;
const SCROLL_DELAY_MS = 50;

export interface ChatMessageRecord {
  id: string;
  text: string;
  sender: string;
  timestamp: number;
  isOwn?: boolean;
  isSystem?: boolean;
  isWarning?: boolean;
}

export interface RoomChatState {
  roomChats: Readonly<Record<RoomId, ChatMessageRecord[]>>;
  input: string;
  chatSoundMuted: boolean;
}

export interface ChatSender {
  sendChatMessage(text: string): Promise<boolean>;
}

export interface RoomChatDeps {
  activeRoomId(): RoomId | null;
  /** The active room's voice connection, when there is one. */
  voiceConnection(): ChatSender | null;
  username(): string;
  playMessageSound(): void;
  storage: Pick<Storage, "getItem" | "setItem">;
  now?: () => number;
  random?: () => number;
  setTimeout?: (fn: () => void, ms: number) => unknown;
}

function appendCapped(list: ChatMessageRecord[] | undefined, message: ChatMessageRecord): ChatMessageRecord[] {
  const next = [...(list ?? []), message];
  return next.length > CHAT_HISTORY_LIMIT ? next.slice(next.length - CHAT_HISTORY_LIMIT) : next;
}

export class RoomChat {
  readonly store: Store<RoomChatState>;
  private scrollArea: HTMLElement | null = null;
  private readonly now: () => number;
  private readonly random: () => number;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private lastSoundAt = -Infinity;

  constructor(private readonly deps: RoomChatDeps) {
    this.now = deps.now ?? Date.now;
    this.random = deps.random ?? Math.random;
    this.setTimer = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms));
    this.store = createStore<RoomChatState>({
      roomChats: {},
      input: "",
      chatSoundMuted: deps.storage.getItem(CHAT_SOUND_KEY) === "true",
    });
  }

  get state(): RoomChatState {
    return this.store.get();
  }

  messagesOf(roomId: RoomId | null): ChatMessageRecord[] {
    return (roomId !== null && this.state.roomChats[roomId]) || [];
  }

  setInput(text: string): void {
    const input = text.slice(0, CHAT_INPUT_LIMIT);
    this.store.set((state) => (state.input === input ? state : { ...state, input }));
  }

  setScrollArea(element: HTMLElement | null): void {
    this.scrollArea = element;
  }

  scrollToBottomSoon(): void {
    this.setTimer(() => {
      const area = this.scrollArea;
      if (area) area.scrollTop = area.scrollHeight;
    }, SCROLL_DELAY_MS);
  }

  private append(roomId: RoomId, message: ChatMessageRecord): void {
    this.store.set((state) => ({
      ...state,
      roomChats: { ...state.roomChats, [roomId]: appendCapped(state.roomChats[roomId], message) },
    }));
  }

  async sendChatMessage(): Promise<void> {
    const text = this.state.input.trim();
    const connection = this.deps.voiceConnection();
    const roomId = this.deps.activeRoomId();
    if (!text || !connection || roomId === null) return;
    this.setInput("");
    const sent = await connection.sendChatMessage(text);
    if (!sent) return;
    const now = this.now();
    this.append(roomId, {
      id: newMessageId(now, this.random),
      text,
      sender: this.deps.username(),
      timestamp: now,
      isOwn: true,
    });
    this.scrollToBottomSoon();
  }

  handleChatMessage(message: ReceivedChatMessage): void {
    const roomId = this.deps.activeRoomId();
    if (roomId === null) return;
    const isOwn = message.sender === this.deps.username();
    if (this.messagesOf(roomId).some((known) => known.id === message.id)) return;
    // No one else's client sends more than the input holds; a longer message is cut, not kept whole.
    const text = cutText(message.text, CHAT_INPUT_LIMIT);
    this.append(roomId, { ...message, text, sender: cutText(message.sender, NAME_MAX_LENGTH), isOwn });
    if (!isOwn && !this.state.chatSoundMuted) this.ring();
    this.scrollToBottomSoon();
  }

  private ring(): void {
    const now = this.now();
    if (now - this.lastSoundAt < CHAT_SOUND_INTERVAL_MS) return;
    this.lastSoundAt = now;
    this.deps.playMessageSound();
  }

  /** System messages are appended as they are; the cap applies with the next ordinary message. */
  appendSystemMessage(roomId: RoomId, message: ChatMessageRecord): void {
    this.store.set((state) => ({
      ...state,
      roomChats: { ...state.roomChats, [roomId]: [...(state.roomChats[roomId] ?? []), message] },
    }));
  }

  toggleChatSoundMuted(): void {
    const chatSoundMuted = !this.state.chatSoundMuted;
    this.deps.storage.setItem(CHAT_SOUND_KEY, String(chatSoundMuted));
    this.store.set((state) => ({ ...state, chatSoundMuted }));
  }

  dropRoom(roomId: RoomId): void {
    if (!(roomId in this.state.roomChats)) return;
    this.store.set((state) => {
      const roomChats = { ...state.roomChats };
      delete roomChats[roomId];
      return { ...state, roomChats };
    });
  }

  /** Sign-out: the histories and the unsent input go; the sound choice belongs to the PC. */
  clear(): void {
    this.store.set((state) => ({ ...state, roomChats: {}, input: "" }));
  }
}
