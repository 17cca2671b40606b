// What the player hears of a voice room: the remote participants' elements with their levels and gain
// stages, deafening, the route to the chosen output device, and whether the engine lets sound play.
import { RoomEvent, Track } from "livekit-client";
import { audioOutput, type AudioOutput } from "../foundation/audioOutput";
import { chosenDevice } from "./microphone";
import type { ParticipantSource } from "./participants";
import type { AttachableTrack, OutputLevels, RemoteAudioElements } from "./remoteAudio";
import { TOGGLE_TONES } from "./tones";
import type { BindRoomEvent, RoomPart, RoomPartContext } from "./voiceRoom";
import type { VoiceRoomSettings } from "../foundation/contracts";

export interface RemoteOutputDeps {
  audio: RemoteAudioElements;
  /** Where amplified participants are heard; the page's shared output unless given. */
  output?: AudioOutput;
  document: Document;
  /** Confirmation tone of the deafen toggle. */
  playTone?: (frequency: number) => void;
}

/** The part of a LiveKit track publication the mute events carry. */
interface RemotePublication {
  kind: string;
  isMuted: boolean;
}

type RemoteTrack = AttachableTrack & { kind: string };

export class RemoteOutput implements RoomPart {
  private readonly output: AudioOutput;

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: RemoteOutputDeps,
  ) {
    this.output = deps.output ?? audioOutput;
  }

  bind(on: BindRoomEvent): void {
    const { audio } = this.deps;
    on(RoomEvent.ParticipantDisconnected, (participant: ParticipantSource) => audio.remove(participant.identity));
    for (const [event, muted] of [
      [RoomEvent.TrackMuted, true],
      [RoomEvent.TrackUnmuted, false],
    ] as const) {
      on(event, (publication: RemotePublication, participant: ParticipantSource) => {
        // The local player's own track has no element here.
        if (publication.kind === Track.Kind.Audio) this.reportRefusedPlay(audio.setMuted(participant.identity, muted));
      });
    }
    on(
      RoomEvent.TrackSubscribed,
      (track: RemoteTrack, publication: RemotePublication, participant: ParticipantSource) => {
        if (track.kind !== Track.Kind.Audio) return;
        const name = participant.name || participant.identity;
        const levels = this.outputLevels();
        this.reportRefusedPlay(
          audio.attach(participant.identity, name, track, levels, this.output, this.deps.document, publication.isMuted),
        );
      },
    );
    on(RoomEvent.TrackUnsubscribed, (track: RemoteTrack, _publication: unknown, participant: ParticipantSource) => {
      if (track.kind !== Track.Kind.Audio) return;
      track.detach();
      audio.remove(participant.identity, track);
    });
    on(RoomEvent.AudioPlaybackStatusChanged, () => {
      this.ctx.state.set({ audioBlocked: !this.ctx.room.canPlaybackAudio });
    });
  }

  /** Each attempt starts without the elements of an earlier one. */
  prepare(): void {
    this.deps.audio.removeAll(this.deps.document);
  }

  /** Starts the room's sound; an engine that does not allow it yet shows the audio-blocked banner. */
  async join(): Promise<void> {
    const { room, lifetime, state } = this.ctx;
    try {
      await room.startAudio();
      this.restRoomContext();
    } catch {
      if (!room.canPlaybackAudio && !lifetime.ended) state.set({ audioBlocked: true });
    }
  }

  /** The shared output rests once no element plays through it. */
  close(): void {
    this.deps.audio.removeAll(this.deps.document);
  }

  /** Volumes and the output device apply at once. */
  settingsChanged(previous: VoiceRoomSettings): void {
    const settings = this.ctx.settings();
    if (
      settings.outputVolume !== previous.outputVolume ||
      settings.speakerDeviceId !== previous.speakerDeviceId ||
      settings.playerVolumes !== previous.playerVolumes
    ) {
      this.applyOutputLevels();
    }
  }

  toggleDeafen(): void {
    if (this.ctx.lifetime.ended) return;
    const deafened = !this.ctx.state.get().isDeafened;
    this.ctx.state.set({ isDeafened: deafened });
    this.applyOutputLevels();
    this.deps.playTone?.(deafened ? TOGGLE_TONES.deafen : TOGGLE_TONES.undeafen);
  }

  /** The audio-blocked banner's button. */
  unblockAudio(): void {
    if (this.ctx.lifetime.ended) return;
    void this.ctx.room
      .startAudio()
      .then(() => this.restRoomContext())
      .catch(() => undefined);
    this.ctx.state.set({ audioBlocked: false });
    this.output.resume();
  }

  /**
   * Once sound may play, LiveKit's context has told what it could: suspended, it renders no silence to an
   * output stream of its own for as long as the room lasts. The room's sound plays through its elements.
   */
  private restRoomContext(): void {
    const context = this.ctx.room.audioContext;
    if (context?.state === "running") void context.suspend().catch(() => undefined);
  }

  private outputLevels(): OutputLevels {
    const settings = this.ctx.settings();
    return {
      outputVolume: settings.outputVolume,
      deafened: this.ctx.state.get().isDeafened,
      sinkId: chosenDevice(settings.speakerDeviceId) ?? "",
      playerVolumes: settings.playerVolumes ?? {},
    };
  }

  private applyOutputLevels(): void {
    this.reportRefusedPlay(this.deps.audio.applyLevels(this.outputLevels()));
  }

  private reportRefusedPlay(play: Promise<boolean>): void {
    void play.then((refused) => {
      if (refused && !this.ctx.lifetime.ended) this.ctx.state.set({ audioBlocked: true });
    });
  }
}
