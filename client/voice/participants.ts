// Participant records of a voice room, built from whatever the LiveKit room reports.
import type { ParticipantRecord } from "../foundation/contracts";
import { avatarLetter } from "../shell/ui/avatar";
import { TEXTS } from "./texts";

/** The few fields of a LiveKit participant that the records are made of. */
export interface ParticipantSource {
  identity: string;
  name?: string;
  isSpeaking: boolean;
  isMicrophoneEnabled: boolean;
}

function toRecord(source: ParticipantSource, isVeriv: boolean): ParticipantRecord {
  return {
    identity: source.identity,
    name: source.name || source.identity,
    isSpeaking: source.isSpeaking,
    isMuted: !source.isMicrophoneEnabled,
    isVeriv,
  };
}

/** The local player first, then the remote participants in the room's order. */
export function buildParticipantRecords(
  local: ParticipantSource,
  remotes: Iterable<ParticipantSource>,
): ParticipantRecord[] {
  return [toRecord(local, true), ...Array.from(remotes, (remote) => toRecord(remote, false))];
}

/** First character of the name before a bracketed note (" [..."), upper-cased; "?" for none. */
export function participantAvatarLetter(name: string): string {
  return avatarLetter(name.split(" [")[0]) || "?";
}

export function participantStatusText(participant: ParticipantRecord): string {
  if (participant.isSpeaking) return TEXTS.speaking;
  if (participant.isMuted) return TEXTS.micMuted;
  return TEXTS.inRoom;
}
