// Participant records of a voice room, built from whatever the LiveKit room reports.

export interface ParticipantRecord {
  identity: string;
  name: string;
  isSpeaking: boolean;
  isMuted: boolean;
  isVeriv: boolean;
}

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

/** First letter of the name before a bracketed note (" [..."), upper-cased; "?" for none. */
export function avatarLetter(name: string): string {
  const base = name.split(" [")[0];
  const first = Array.from(base)[0];
  return first ? first.toUpperCase() : "?";
}

export function participantStatusText(participant: ParticipantRecord): string {
  if (participant.isSpeaking) return "Говорит";
  if (participant.isMuted) return "Микрофон выкл.";
  return "В комнате";
}
