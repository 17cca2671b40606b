// The voice room view: participant tiles and the control bar of one connection.
import type { ComponentChildren } from "preact";
import type { ReadableStore } from "../foundation/store";
import type { ParticipantRecord } from "../foundation/contracts";
import { participantAvatarLetter, participantStatusText } from "./participants";
import { volumeOf, type PlayerVolumeMap } from "./playerVolumes";
import { PlayerVolumeControl } from "./PlayerVolumeControl";
import type { VoiceRoomState } from "./voiceRoom";
import "./voice.css";
import { Cross, Kick, Loader, Mic, MicOff, Speaker, SpeakerOff, Warning } from "../shell/ui/icons";
import { useStore } from "../shell/ui/useStore";
import { TEXTS } from "./texts";
import { inlineName } from "../foundation/displayText";

/** One connection as its view draws it: its state, and what the bar's buttons and the audio banner do. */
export interface VoiceRoomParts {
  state: ReadableStore<VoiceRoomState>;
  toggleMute(): void;
  toggleDeafen(): void;
  unblockAudio(): void;
  leave(): void;
}

export interface VoiceRoomViewProps {
  voiceRoom: VoiceRoomParts;
  isOwner: boolean;
  onKick(identity: string): void;
  onMuteParticipant(identity: string): void;
  /** Screen-share warning and button, when screen sharing is plugged in. */
  screenShareControls?: ComponentChildren;
  /** Each player's own volume by nickname, and its change by display name. */
  playerVolumes?: PlayerVolumeMap;
  onPlayerVolume?(name: string, value: number): void;
}

type TileProps = { participant: ParticipantRecord } & Pick<
  VoiceRoomViewProps,
  "isOwner" | "onKick" | "onMuteParticipant" | "playerVolumes" | "onPlayerVolume"
>;

function Tile({ participant, isOwner, onKick, onMuteParticipant, playerVolumes = {}, onPlayerVolume }: TileProps) {
  const shownName = participant.isVeriv ? TEXTS.you(participant.name) : inlineName(participant.name);
  return (
    <div class={participant.isSpeaking ? "participant speaking" : "participant"} data-identity={participant.identity}>
      <div class="participant-avatar">{participantAvatarLetter(participant.name)}</div>
      <div class="participant-info">
        <div class="participant-name" title={shownName}>
          {shownName}
        </div>
        <div class="participant-status">{participantStatusText(participant)}</div>
      </div>
      <div class={participant.isMuted ? "participant-mic muted" : "participant-mic"}>
        {participant.isMuted ? <MicOff size={14} /> : <Mic size={14} />}
      </div>
      {!participant.isVeriv && (onPlayerVolume || isOwner) && (
        <div class="participant-actions">
          {onPlayerVolume && (
            <PlayerVolumeControl
              name={participant.name}
              volume={volumeOf(playerVolumes, participant.name)}
              onVolume={(value) => onPlayerVolume(participant.name, value)}
            />
          )}
          {isOwner && (
            <>
              <button
                class="participant-mute"
                title={TEXTS.muteHint}
                onClick={() => onMuteParticipant(participant.identity)}
              >
                <MicOff size={14} />
              </button>
              <button class="participant-kick" title={TEXTS.kickHint} onClick={() => onKick(participant.identity)}>
                <Kick size={14} />
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}

const Connecting = ({ text }: { text: string }) => (
  <div class="empty-room">
    <span class="spin">
      <Loader size={24} />
    </span>
    <span>{text}</span>
  </div>
);

export function VoiceRoomView({
  voiceRoom,
  isOwner,
  onKick,
  onMuteParticipant,
  screenShareControls,
  playerVolumes,
  onPlayerVolume,
}: VoiceRoomViewProps) {
  const state = useStore(voiceRoom.state);
  const leave = () => voiceRoom.leave();

  if (state.status === "failed" && state.error) {
    return (
      <div class="voice-room">
        <div class="participants empty-room">
          <span class="empty-room-icon">
            <Warning size={32} />
          </span>
          <span>{state.error}</span>
        </div>
        <div class="voice-controls">
          <button class="voice-btn disconnect" onClick={leave}>
            {TEXTS.back}
          </button>
        </div>
      </div>
    );
  }

  const waiting = state.status === "connecting" || state.status === "retrying";
  return (
    <div class="voice-room">
      <div class="participants">
        {state.audioBlocked && (
          <div class="audio-unlock-banner">
            <span>{TEXTS.audioBlocked}</span>
            <button onClick={() => voiceRoom.unblockAudio()}>{TEXTS.unblockAudio}</button>
          </div>
        )}
        {waiting ? (
          <Connecting text={state.status === "retrying" && state.error ? state.error : TEXTS.connecting} />
        ) : state.participants.length === 0 ? (
          <Connecting text={TEXTS.connecting} />
        ) : (
          state.participants.map((participant) => (
            <Tile
              key={participant.identity}
              participant={participant}
              isOwner={isOwner}
              onKick={onKick}
              onMuteParticipant={onMuteParticipant}
              playerVolumes={playerVolumes}
              onPlayerVolume={onPlayerVolume}
            />
          ))
        )}
      </div>
      <div class="voice-controls">
        <button
          class={state.isMuted ? "voice-btn mute active" : "voice-btn mute"}
          onClick={() => voiceRoom.toggleMute()}
        >
          {state.isMuted ? <MicOff /> : <Mic />}
          {state.isMuted ? TEXTS.micOff : TEXTS.micOn}
        </button>
        <button
          class={state.isDeafened ? "voice-btn deafen active" : "voice-btn deafen"}
          onClick={() => voiceRoom.toggleDeafen()}
        >
          {state.isDeafened ? <SpeakerOff /> : <Speaker />}
          {state.isDeafened ? TEXTS.soundOff : TEXTS.soundOn}
        </button>
        {screenShareControls}
        <button class="voice-btn disconnect" onClick={leave}>
          <Cross />
          {TEXTS.leaveRoom}
        </button>
      </div>
    </div>
  );
}
