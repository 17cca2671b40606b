// A room: its participants, who hears whom, data relaying and speakers.
import { ParticipantInfo, ParticipantUpdate, SignalResponse, SpeakerInfo, SpeakersChanged } from "@livekit/protocol";
import { recipientsOf, routeDataPacket } from "./data.ts";
import { newSid } from "./ids.ts";
import type { Participant } from "./participant.ts";
import { SpeakerDetector, type SpeakerChange } from "./speakers.ts";
import type { DataKind } from "./subscriber.ts";

/** How often speaker activity is judged. */
const SPEAKER_TICK_MS = 100;
/**
 * How long news of a participant who publishes nothing waits, to go out with the others' in one update, as the
 * real server does; a publisher's goes out at once.
 */
export const SUBSCRIBER_UPDATE_MS = 3000;

export class Room {
  readonly sid = newSid("RM");
  readonly creationTime = BigInt(Math.floor(Date.now() / 1000));
  private readonly participants = new Map<string, Participant>();
  private readonly speakers = new SpeakerDetector();
  private readonly speakerTimer: NodeJS.Timeout;
  /** The latest news of each participant who publishes nothing, until the next batch. */
  private readonly waitingUpdates = new Map<string, ParticipantInfo>();
  private readonly updateTimer: NodeJS.Timeout;

  constructor(
    readonly name: string,
    private readonly onEmpty: (room: Room) => void,
  ) {
    this.speakerTimer = setInterval(() => this.announceSpeakers(this.speakers.evaluate(Date.now())), SPEAKER_TICK_MS);
    this.updateTimer = setInterval(() => this.sendWaitingUpdates(), SUBSCRIBER_UPDATE_MS);
  }

  find(identity: string): Participant | undefined {
    return this.participants.get(identity);
  }

  list(): Participant[] {
    return [...this.participants.values()];
  }

  othersThan(participant: Participant): Participant[] {
    return this.list().filter((p) => p !== participant);
  }

  /** Lets a participant in and tells the others; the same identity's older session gives way. */
  admit(participant: Participant): void {
    this.participants.get(participant.identity)?.replaced();
    this.participants.set(participant.identity, participant);
    this.sendUpdate(participant);
    const speaking = this.speakers.active();
    if (speaking.length > 0) participant.send(speakersMessage(speaking));
  }

  /** Takes a participant out, tells the others and stops sending them its audio. */
  depart(participant: Participant): void {
    if (this.participants.get(participant.identity) !== participant) return;
    this.participants.delete(participant.identity);
    for (const other of this.participants.values()) {
      for (const track of participant.liveTracks()) other.downlinks.removeTrack(track.info.sid);
    }
    this.sendUpdate(participant);
    this.announceSpeakers(this.speakers.remove(participant.sid));
    if (this.participants.size === 0) {
      this.close();
      this.onEmpty(this);
    }
  }

  /** Tells everyone else the participant's current state and tracks: at once for a publisher, else in a batch. */
  sendUpdate(participant: Participant): void {
    const info = participant.info();
    if (!info.isPublisher) {
      this.waitingUpdates.set(info.identity, info);
      return;
    }
    this.waitingUpdates.delete(info.identity);
    const update = updateMessage([info]);
    for (const other of this.othersThan(participant)) other.send(update);
  }

  private sendWaitingUpdates(): void {
    if (this.waitingUpdates.size === 0) return;
    const infos = [...this.waitingUpdates.values()];
    this.waitingUpdates.clear();
    for (const participant of this.participants.values()) {
      const news = infos.filter((info) => info.identity !== participant.identity);
      if (news.length > 0) participant.send(updateMessage(news));
    }
  }

  /** A publisher's track carries media now: every subscriber gets a section for it. */
  trackLive(publisher: Participant, trackSid: string): void {
    for (const other of this.othersThan(publisher)) other.subscribeTo(publisher, trackSid);
  }

  forward(publisher: Participant, trackSid: string, packet: Buffer): void {
    for (const other of this.participants.values()) {
      if (other !== publisher) other.downlinks.forward(trackSid, packet);
    }
  }

  relayData(sender: Participant, kind: DataKind, raw: Uint8Array): void {
    const routed = routeDataPacket(raw, { identity: sender.identity, sid: sender.sid });
    if (!routed) return;
    for (const identity of recipientsOf(routed, sender.identity, this.participants.keys())) {
      this.participants.get(identity)?.downlinks.sendData(kind, routed.bytes);
    }
  }

  observeLevel(participant: Participant, dbov: number): void {
    this.speakers.observe(participant.sid, dbov, Date.now());
  }

  close(): void {
    clearInterval(this.speakerTimer);
    clearInterval(this.updateTimer);
  }

  private announceSpeakers(changes: SpeakerChange[]): void {
    if (changes.length === 0) return;
    const message = speakersMessage(changes);
    for (const participant of this.participants.values()) participant.send(message);
  }
}

function updateMessage(participants: ParticipantInfo[]): SignalResponse {
  return new SignalResponse({ message: { case: "update", value: new ParticipantUpdate({ participants }) } });
}

function speakersMessage(changes: SpeakerChange[]): SignalResponse {
  return new SignalResponse({
    message: {
      case: "speakersChanged",
      value: new SpeakersChanged({ speakers: changes.map((change) => new SpeakerInfo(change)) }),
    },
  });
}

/** All rooms of the server, created on first join and dropped when empty. */
export class RoomRegistry {
  private readonly rooms = new Map<string, Room>();

  find(name: string): Room | undefined {
    return this.rooms.get(name);
  }

  all(): Room[] {
    return [...this.rooms.values()];
  }

  open(name: string): Room {
    let room = this.rooms.get(name);
    if (!room) {
      room = new Room(name, (empty) => {
        if (this.rooms.get(empty.name) === empty) this.rooms.delete(empty.name);
      });
      this.rooms.set(name, room);
    }
    return room;
  }

  closeAll(): void {
    for (const room of this.rooms.values()) {
      for (const participant of room.list()) participant.end();
      room.close();
    }
    this.rooms.clear();
  }
}
