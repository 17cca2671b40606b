// The room's text chat as LiveKit data packets: sent reliably to everyone, received from the others.
import { RoomEvent } from "livekit-client";
import { decodeChatData, encodeChatData } from "./chatData";
import type { ParticipantSource } from "./participants";
import type { BindRoomEvent, RoomPart, RoomPartContext } from "./voiceRoom";

export class ChatChannel implements RoomPart {
  constructor(
    private readonly ctx: RoomPartContext,
    private readonly now: () => number,
  ) {}

  bind(on: BindRoomEvent): void {
    on(RoomEvent.DataReceived, (payload: Uint8Array, participant?: ParticipantSource) => {
      try {
        const message = decodeChatData(payload, participant, this.now());
        if (message) this.ctx.callbacks.onChatMessage?.(message);
      } catch (error) {
        this.ctx.logError("Error", error);
      }
    });
  }

  /** Whether the message went out; blanks and a room that is not connected send nothing. */
  async send(text: string): Promise<boolean> {
    const trimmed = text.trim();
    if (!this.ctx.state.get().connected || !trimmed || this.ctx.lifetime.ended) return false;
    try {
      await this.ctx.room.localParticipant.publishData(encodeChatData(trimmed, this.now()), { reliable: true });
      return true;
    } catch (error) {
      this.ctx.logError("Error", error);
      return false;
    }
  }
}
