// The room card at the top of the room panel: title, countdown, connection badge,
// and the voice room view with its chat, or the invitation to connect.
import { useStore } from "../shell/ui/useStore";
import { VoiceRoomView } from "../voice/VoiceRoomView";
import { activeRoom } from "./roomList";
import { RoomChatView } from "./RoomChatView";
import { countdownView, panelTitle } from "./panelText";
import type { RoomsFeature } from "./roomsFeature";
import { createStore } from "../foundation/store";
import { Clock, Mic, MicOff } from "../shell/ui/icons";

const NO_PLAYER_VOLUMES = createStore({ volumes: {} });

export function RoomPanel({ feature }: { feature: RoomsFeature }) {
  const rooms = useStore(feature.roomList.store);
  const shared = useStore(feature.ctx.shared);
  const session = useStore(feature.ctx.session.state);
  const { connection, roomId } = useStore(feature.voice.store);
  const room = activeRoom(rooms);
  const countdown = countdownView(room, shared.roomTimerMs);
  // An entry without a token (parked, restored) is listed but not connected: its button reconnects it.
  const live = room && room.token && connection && roomId === room.id;
  const playerVolumes = feature.ctx.feature("settings")?.playerVolumes;
  const { volumes } = useStore(playerVolumes?.state ?? NO_PLAYER_VOLUMES);
  // Screen sharing, when it is plugged in: the viewer above the voice room, the bar's share button.
  const screenShare = feature.ctx.feature("screenshare")?.panelViews;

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
          <div class={live ? "room-badge connected" : "room-badge"}>{live ? "Подключено" : "Не подключено"}</div>
        </div>
      </div>
      {live ? (
        <>
          {screenShare && <screenShare.Viewer />}
          <VoiceRoomView
            key={room.id}
            connection={connection}
            isOwner={room.isOwner}
            onKick={(identity) => void feature.moderation.kickUser(identity)}
            onMuteParticipant={(identity) => void feature.moderation.muteParticipant(identity)}
            screenShareControls={screenShare && <screenShare.Controls />}
            playerVolumes={volumes}
            onPlayerVolume={playerVolumes && ((name, value) => playerVolumes.setVolume(name, value))}
          />
          <RoomChatView chat={feature.chat} roomId={room.id} />
        </>
      ) : (
        <div class="room-empty">
          <div class="room-empty-icon">
            <MicOff size={40} />
          </div>
          <div class="room-empty-title">Твоя голосовая комната</div>
          <div class="room-empty-hint">Подключись, чтобы общаться голосом с друзьями</div>
          <div class="room-empty-hint">Нужны тиммейты? Создай пост в «Ищут команду» ↓</div>
          <button
            class="room-connect-btn"
            disabled={!session.user}
            onClick={() => void (room ? feature.roomList.openRoom(room.id) : feature.roomList.joinMyRoom())}
          >
            <Mic size={16} />
            Подключиться
          </button>
        </div>
      )}
    </div>
  );
}
