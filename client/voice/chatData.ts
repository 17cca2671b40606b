// The chat data message that travels in LiveKit data packets.

export interface ChatDataMessage {
  type: "chat";
  id: string;
  text: string;
  timestamp: number;
}

/** A chat message as handed to the chat feature. */
export interface ReceivedChatMessage {
  id: string;
  text: string;
  sender: string;
  timestamp: number;
}

/** Milliseconds since the epoch, "-", and nine base-36 characters of a random number. */
export function newMessageId(now: number, random: () => number = Math.random): string {
  let suffix = "";
  while (suffix.length < 9) suffix += random().toString(36).slice(2);
  return `${now}-${suffix.slice(0, 9)}`;
}

export function encodeChatData(text: string, now: number, random?: () => number): Uint8Array {
  const message: ChatDataMessage = { type: "chat", id: newMessageId(now, random), text, timestamp: now };
  return new TextEncoder().encode(JSON.stringify(message));
}

/**
 * Decodes a data packet. Answers null for packets that are not chat messages;
 * throws on bytes that are not UTF-8 JSON so the caller can log them.
 */
export function decodeChatData(
  payload: Uint8Array,
  sender: { identity?: string; name?: string } | undefined,
  now: number,
): ReceivedChatMessage | null {
  const data: unknown = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(payload));
  if (typeof data !== "object" || data === null) return null;
  const message = data as Partial<ChatDataMessage> & { type?: unknown };
  if (message.type !== "chat") return null;
  return {
    id: typeof message.id === "string" && message.id ? message.id : String(now),
    text: typeof message.text === "string" ? message.text : String(message.text ?? ""),
    sender: sender?.name || sender?.identity || "Unknown",
    timestamp: typeof message.timestamp === "number" ? message.timestamp : now,
  };
}
