// Who is in the voice room: the participant list after every change, the count, and who came and went.
import { RoomEvent } from "livekit-client";
import { buildParticipantRecords, type ParticipantSource } from "./participants";
import type { BindRoomEvent, RoomPart, RoomPartContext } from "./voiceRoom";

/** Events after which the list is drawn anew: speaking, mutes and publications change the records. */
const CHANGES = [
  RoomEvent.ActiveSpeakersChanged,
  RoomEvent.LocalTrackPublished,
  RoomEvent.TrackPublished,
  RoomEvent.TrackMuted,
  RoomEvent.TrackUnmuted,
];

export class RoomParticipants implements RoomPart {
  constructor(private readonly ctx: RoomPartContext) {}

  bind(on: BindRoomEvent): void {
    const { callbacks } = this.ctx;
    on(RoomEvent.ParticipantConnected, (participant: ParticipantSource) => {
      const count = this.refresh();
      this.ctx.log(`[VoiceRoom] ParticipantConnected: ${participant.identity}, count=${count}`);
      callbacks.onParticipantCountChange?.(count);
      callbacks.onParticipantJoin?.(participant.identity);
    });
    on(RoomEvent.ParticipantDisconnected, (participant: ParticipantSource) => {
      const count = this.refresh();
      this.ctx.log(`[VoiceRoom] ParticipantDisconnected: ${participant.identity}, count=${count}`);
      callbacks.onParticipantCountChange?.(count);
      callbacks.onParticipantLeave?.(participant.identity);
    });
    for (const event of CHANGES) on(event, () => this.refresh());
  }

  async join(): Promise<void> {
    const count = this.refresh();
    this.ctx.log("[VoiceRoom] Connected, initial count=" + count);
    this.ctx.callbacks.onParticipantCountChange?.(count);
  }

  /** Stores and reports the list; answers the number of people in the room, the player included. */
  private refresh(): number {
    const { room, state, callbacks } = this.ctx;
    const participants = buildParticipantRecords(room.localParticipant, room.remoteParticipants.values());
    state.set({ participants });
    callbacks.onParticipantsChange?.(participants);
    return room.remoteParticipants.size + 1;
  }
}
