// Runs in Chromium: drives the real livekit-client for the end-to-end suite.
import { DisconnectReason, LocalAudioTrack, Room, RoomEvent, Track, type RemoteParticipant } from "livekit-client";

export interface Harness {
  events: string[];
  connect(url: string, token: string): Promise<void>;
  publishTone(): Promise<string>;
  setTone(on: boolean): void;
  setMuted(muted: boolean): Promise<void>;
  sendData(text: string): Promise<void>;
  received: { from: string; text: string }[];
  remoteIdentities(): string[];
  activeSpeakers(): string[];
  inboundAudioBytes(): Promise<number>;
  /** Peer connections the page has open. */
  openPeerConnections(): number;
  disconnect(): Promise<void>;
}

// Counted before the SDK makes any.
const peerConnections: RTCPeerConnection[] = [];
const NativePeerConnection = window.RTCPeerConnection;
window.RTCPeerConnection = class extends NativePeerConnection {
  constructor(configuration?: RTCConfiguration) {
    super(configuration);
    peerConnections.push(this);
  }
};

// "?connections=two" takes the SDK's two-connection signalling path; by default it asks for one connection.
const room = new Room({ singlePeerConnection: new URLSearchParams(location.search).get("connections") !== "two" });
const events: string[] = [];
const received: { from: string; text: string }[] = [];
let gain: GainNode | undefined;
let microphone: LocalAudioTrack | undefined;

room
  .on(RoomEvent.ParticipantConnected, (p: RemoteParticipant) => events.push(`ParticipantConnected:${p.identity}`))
  .on(RoomEvent.ParticipantDisconnected, (p: RemoteParticipant) => events.push(`ParticipantDisconnected:${p.identity}`))
  .on(RoomEvent.TrackSubscribed, (track, _pub, p) => events.push(`TrackSubscribed:${p.identity}:${track.kind}`))
  .on(RoomEvent.TrackMuted, (_pub, p) => events.push(`TrackMuted:${p.identity}`))
  .on(RoomEvent.TrackUnmuted, (_pub, p) => events.push(`TrackUnmuted:${p.identity}`))
  .on(RoomEvent.Disconnected, (reason?: DisconnectReason) =>
    events.push(`Disconnected:${DisconnectReason[reason ?? 0]}`),
  )
  .on(RoomEvent.DataReceived, (payload, p) => {
    received.push({ from: p?.identity ?? "", text: new TextDecoder().decode(payload) });
  });

const harness: Harness = {
  events,
  received,
  async connect(url, token) {
    await room.connect(url, token);
    events.push("Connected");
  },
  // A tone through a gain stage, as the client's microphone chain is built.
  async publishTone() {
    const context = new AudioContext({ sampleRate: 48000 });
    const oscillator = context.createOscillator();
    oscillator.frequency.value = 440;
    gain = context.createGain();
    gain.gain.value = 1;
    const destination = context.createMediaStreamDestination();
    oscillator.connect(gain).connect(destination);
    oscillator.start();
    microphone = new LocalAudioTrack(destination.stream.getAudioTracks()[0]);
    const publication = await room.localParticipant.publishTrack(microphone, {
      name: "microphone",
      source: Track.Source.Microphone,
      audioPreset: { maxBitrate: 64000 },
      dtx: true,
      red: true,
    });
    return publication.trackSid;
  },
  setTone(on) {
    if (gain) gain.gain.value = on ? 1 : 0;
  },
  async setMuted(muted) {
    if (muted) await microphone?.mute();
    else await microphone?.unmute();
  },
  async sendData(text) {
    await room.localParticipant.publishData(new TextEncoder().encode(text), { reliable: true });
  },
  remoteIdentities: () => [...room.remoteParticipants.values()].map((p) => p.identity).sort(),
  activeSpeakers: () => room.activeSpeakers.map((p) => p.identity).sort(),
  async inboundAudioBytes() {
    let total = 0;
    for (const participant of room.remoteParticipants.values()) {
      for (const publication of participant.audioTrackPublications.values()) {
        const receiver = publication.track?.receiver;
        if (!receiver) continue;
        const stats = await receiver.getStats();
        stats.forEach((report: { type: string; bytesReceived?: number }) => {
          if (report.type === "inbound-rtp") total += report.bytesReceived ?? 0;
        });
      }
    }
    return total;
  },
  openPeerConnections: () => peerConnections.filter((pc) => pc.connectionState !== "closed").length,
  async disconnect() {
    await room.disconnect();
  },
};

window.harness = harness;
