// Room chat under the voice room view.
import { useStore } from "../shell/ui/useStore";
import type { Store } from "../foundation/store";
import { CHAT_INPUT_LIMIT, type RoomChatState } from "./roomChat";
import { TEXTS } from "./texts";
import { Chat, Send, Speaker, SpeakerOff } from "../shell/ui/icons";
import { Name } from "../shell/ui/Name";

/** The chat as its view draws it: the histories and the input line, and what the view may do with them. */
export interface RoomChatParts {
  store: Store<RoomChatState>;
  send(): void;
  toggleSound(): void;
  type(text: string): void;
  /** The message list's element, kept scrolled to the newest message. */
  scrollArea(element: HTMLElement | null): void;
}

export function RoomChatView({ chat, roomId }: { chat: RoomChatParts; roomId: string }) {
  const state = useStore(chat.store);
  const messages = state.roomChats[roomId] ?? [];
  const send = (event: Event) => {
    event.preventDefault();
    chat.send();
  };
  return (
    <div class="room-chat">
      <div class="room-chat-header">
        <Chat size={14} />
        <span>{TEXTS.roomChat}</span>
        <button
          class="room-chat-sound"
          title={state.chatSoundMuted ? TEXTS.chatSoundOn : TEXTS.chatSoundOff}
          onClick={() => chat.toggleSound()}
        >
          {state.chatSoundMuted ? <SpeakerOff size={14} /> : <Speaker size={14} />}
        </button>
      </div>
      {/* A log: new messages are read out; focusable, so that the keyboard can scroll it. */}
      <div
        class="room-chat-messages"
        ref={(element) => chat.scrollArea(element)}
        role="log"
        aria-label={TEXTS.chatMessages}
        tabIndex={0}
      >
        {messages.length === 0 ? (
          <div class="room-chat-empty">{TEXTS.noMessages}</div>
        ) : (
          messages.map((message) => (
            <div
              key={message.id}
              class={
                "room-chat-message" +
                (message.isOwn ? " own" : "") +
                (message.isSystem ? " system" : "") +
                (message.isWarning ? " warning" : "")
              }
            >
              <div class="room-chat-sender">
                <Name text={message.sender} />
              </div>
              <div class="room-chat-text">
                <Name text={message.text} maxLength={CHAT_INPUT_LIMIT} />
              </div>
            </div>
          ))
        )}
      </div>
      <form class="room-chat-input" onSubmit={send}>
        <input
          type="text"
          placeholder={TEXTS.writeMessage}
          maxLength={CHAT_INPUT_LIMIT}
          value={state.input}
          onInput={(event) => chat.type((event.target as HTMLInputElement).value)}
        />
        <button type="submit" aria-label={TEXTS.sendMessage} disabled={!state.input.trim()}>
          <Send size={14} />
        </button>
      </form>
    </div>
  );
}
