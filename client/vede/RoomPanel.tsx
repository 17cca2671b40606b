// The room card at the top of the room panel: title, countdown, connection badge,
// and the voice room view with its chat, or the invitation to connect.
import { useStore } from "../shell/ui/useStore";
import { VoiceRoomView, type VoiceRoomParts } from "../voice/VoiceRoomView";
import { activeRoom } from "./roomList";
import { RoomChatView, type RoomChatParts } from "./RoomChatView";
import { countdownView, panelTitle } from "./panelText";
import type { AudioSettingsSource, RoomRecord, ScreenSharePanelParts } from "../foundation/contracts";
import type { SharedState } from "../foundation/features";
import type { SessionState } from "../foundation/session";
import { createStore, type ReadableStore, type Store } from "../foundation/store";
import type { RoomListState } from "./roomList";
import { Clock, Mic, MicOff } from "../shell/ui/icons";
import { TEXTS } from "./texts";

const NO_PLAYER_VOLUMES = createStore({ volumes: {} });

/** The voice connection as the panel draws it: the room it belongs to, and its parts; none while there is none. */
export interface PanelVoice {
  roomId: string | null;
  voiceRoom: VoiceRoomParts | null;
}

export interface RoomPanelProps {
  rooms: Store<RoomListState>;
  shared: Store<SharedState>;
  session: Store<SessionState>;
  voice: ReadableStore<PanelVoice>;
  chat: RoomChatParts;
  playerVolumes: AudioSettingsSource["playerVolumes"];
  /** Screen sharing, when it is plugged in: the viewer above the voice room, the bar's share button. */
  screenShare: ScreenSharePanelParts["panelViews"] | undefined;
  /** Connects the active room again, or joins the own room when none is active. */
  onConnect(room: RoomRecord | null): void;
  onKick(identity: string): void;
  onMuteParticipant(identity: string): void;
}

export function RoomPanel(props: RoomPanelProps) {
  const { playerVolumes, screenShare } = props;
  const rooms = useStore(props.rooms);
  const shared = useStore(props.shared);
  const session = useStore(props.session);
  const { voiceRoom, roomId } = useStore(props.voice);
  const room = activeRoom(rooms);
  const countdown = countdownView(room, shared.roomTimerMs);
  // An entry without a token (parked, restored) is listed but not connected: its button reconnects it.
  const live = room && room.token && voiceRoom && roomId === room.id;
  const { volumes } = useStore(playerVolumes?.state ?? NO_PLAYER_VOLUMES);

  return (
    <div class="room-container">
      <div class="room-header">
        <div class="room-title">
          <Mic size={18} />
          <span title={panelTitle(room)}>{panelTitle(room)}</span>
        </div>
        <div class="room-header-right">
          {countdown && (
            <div class={countdown.warning ? "room-timer warning" : "room-timer"}>
              <Clock size={14} />
              <span>{countdown.text}</span>
            </div>
          )}
          <div class={live ? "room-badge connected" : "room-badge"}>{live ? TEXTS.connected : TEXTS.notConnected}</div>
        </div>
      </div>
      {live ? (
        <>
          {screenShare && <screenShare.Viewer />}
          <VoiceRoomView
            key={room.id}
            voiceRoom={voiceRoom}
            isOwner={room.isOwner}
            onKick={props.onKick}
            onMuteParticipant={props.onMuteParticipant}
            screenShareControls={screenShare && <screenShare.Controls />}
            playerVolumes={volumes}
            onPlayerVolume={playerVolumes && ((name, value) => playerVolumes.setVolume(name, value))}
          />
          <RoomChatView chat={props.chat} roomId={room.id} />
        </>
      ) : (
        <div class="room-empty">
          <div class="room-empty-icon">
            <MicOff size={40} />
          </div>
          <div class="room-empty-title">{TEXTS.emptyRoomTitle}</div>
          <div class="room-empty-hint">{TEXTS.emptyRoomHint}</div>
          <div class="room-empty-hint">{TEXTS.emptyRoomBoardHint}</div>
          <button class="room-connect-btn" disabled={!session.user} onClick={() => props.onConnect(room)}>
            <Mic size={16} />
            {TEXTS.connect}
          </button>
        </div>
      )}
    </div>
  );
}
