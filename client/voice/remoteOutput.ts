// What the player hears of a voice room: the remote participants' elements with their levels and gain
// stages, deafening, the route to the chosen output device, and whether the engine lets sound play.
import { RoomEvent, Track } from "livekit-client";
import { chosenDevice, type MediaFacilities } from "./microphone";
import type { ParticipantSource } from "./participants";
import type { AttachableTrack, OutputLevels, RemoteAudioElements } from "./remoteAudio";
import { TOGGLE_TONES } from "./tones";
import type { BindRoomEvent, RoomPart, RoomPartContext } from "./voiceRoom";
import type { VoiceRoomSettings } from "../foundation/contracts";

export interface RemoteOutputDeps {
  audio: RemoteAudioElements;
  media: MediaFacilities;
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
  /** Amplifies participants above 100 %; created on first need. */
  private outputContext: AudioContext | null = null;

  constructor(
    private readonly ctx: RoomPartContext,
    private readonly deps: RemoteOutputDeps,
  ) {}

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
        const context = () => this.useOutputContext();
        this.reportRefusedPlay(
          audio.attach(participant.identity, name, track, levels, context, this.deps.document, publication.isMuted),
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

  close(): void {
    this.deps.audio.removeAll(this.deps.document);
    if (this.outputContext) void this.outputContext.close().catch(() => undefined);
    this.outputContext = null;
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
    if (this.outputContext?.state === "suspended") void this.outputContext.resume().catch(() => undefined);
  }

  /**
   * Once sound may play, LiveKit's context has told what it could: suspended, it renders no silence to an
   * output stream of its own for as long as the room lasts. The room's sound plays through its elements.
   */
  private restRoomContext(): void {
    const context = this.ctx.room.audioContext;
    if (context?.state === "running") void context.suspend().catch(() => undefined);
  }

  private useOutputContext(): AudioContext {
    if (!this.outputContext) this.outputContext = this.deps.media.createAudioContext({});
    const context = this.outputContext;
    if (context.state === "suspended") {
      context.resume().catch(() => {
        if (!this.ctx.lifetime.ended) this.ctx.state.set({ audioBlocked: true });
      });
    }
    return context;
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
