// The sidebar's room section: the own-room item, the other entries, the "+" menu.
import { useStore } from "../shell/useStore";
import { FloatingTooltip } from "../shell/layout/Tooltip";
import { Chevron, Copy, Cross, Key, Plus } from "../voice/icons";
import { participantCountText } from "./panelText";
import { MAX_ROOMS, personalRoomName, sidebarRoomName, type RoomRecord } from "./roomRecord";
import type { RoomsFeature } from "./roomsFeature";
import "./rooms.css";

const stop = (event: Event) => event.stopPropagation();

function LeaveButton({ onLeave }: { onLeave(): void }) {
  return (
    <FloatingTooltip text="Выйти из комнаты">
      <button
        class="room-item-leave"
        onClick={(event) => {
          stop(event);
          onLeave();
        }}
      >
        <Cross size={14} />
      </button>
    </FloatingTooltip>
  );
}

function CountLine({ count, roomCode }: { count: number; roomCode?: string }) {
  return <div class={count > 0 ? "room-item-count active" : "room-item-count"}>{participantCountText(count, roomCode)}</div>;
}

export function RoomSection({ feature }: { feature: RoomsFeature }) {
  const { roomList, ctx } = feature;
  const rooms = useStore(roomList.store);
  const ui = useStore(feature.ui);
  const shared = useStore(ctx.shared);
  const session = useStore(ctx.session.state);
  const ownName = session.guest ? personalRoomName(session.guest.id) : null;
  const own = rooms.rooms.find((room) => room.roomName === ownName);
  const others = rooms.rooms.filter((room) => room.roomName !== ownName);

  const copyCode = (room: RoomRecord) => {
    const code = (room.roomCode ?? "").toUpperCase();
    navigator.clipboard.writeText(code).then(
      () => ctx.showToast(`Код скопирован: ${code}`, "success"),
      (error) => console.error("Error", error),
    );
  };
  const openContextMenu = (event: MouseEvent, room: RoomRecord) => {
    if (!room.isOwner || !(room.isGameRoom || room.isPrivateRoom)) return;
    event.preventDefault();
    stop(event);
    ctx.shared.set({ contextMenu: { x: event.clientX, y: event.clientY, target: { kind: "room", roomId: room.id } } });
  };

  return (
    <div class="sidebar-section rooms-section">
      <div class="sidebar-section-header">
        <button class="sidebar-section-title" onClick={() => feature.ui.set({ sectionExpanded: !ui.sectionExpanded })}>
          <Chevron size={12} open={ui.sectionExpanded} />
          <span>
            Комнаты ({rooms.rooms.length}/{MAX_ROOMS})
          </span>
        </button>
        <div class="room-menu-anchor" onClick={stop}>
          <FloatingTooltip text="Создать приватную комнату">
            <button class="room-add-btn" onClick={() => ctx.shared.set({ roomMenuOpen: !shared.roomMenuOpen })}>
              <Plus size={14} />
            </button>
          </FloatingTooltip>
          {shared.roomMenuOpen && (
            <div class="room-menu">
              <button
                class="room-menu-item"
                onClick={() => {
                  ctx.shared.set({ roomMenuOpen: false });
                  void roomList.createCustomRoom();
                }}
              >
                <Plus size={14} />
                Создать приватную комнату
              </button>
              <button
                class="room-menu-item"
                onClick={() => {
                  ctx.shared.set({ roomMenuOpen: false });
                  feature.ui.set({ joinDialogOpen: true });
                }}
              >
                <Key size={14} />
                Войти по коду
              </button>
            </div>
          )}
        </div>
      </div>
      {ui.sectionExpanded && (
        <div class="room-list">
          {session.user && (
            <div
              class={
                "room-item own-room" +
                (own ? "" : " dimmed") +
                (own && rooms.activeRoomId === own.id ? " active" : "")
              }
              onClick={() => void (own ? roomList.openRoom(own.id) : roomList.joinMyRoom())}
            >
              <div class="room-item-body">
                <div class="room-item-name">
                  Моя комната{own ? "" : <span class="room-item-hint"> (подключиться)</span>}
                </div>
                <CountLine count={own ? own.participantCount : rooms.myRoomParticipantCount} />
              </div>
              {own && <LeaveButton onLeave={() => roomList.leaveVoiceRoom(own.id)} />}
            </div>
          )}
          {others.map((room) => (
            <div
              key={room.id}
              class={"room-item" + (rooms.activeRoomId === room.id ? " active" : "") + (room.token ? "" : " parked")}
              onClick={() => void roomList.openRoom(room.id)}
              onContextMenu={(event) => openContextMenu(event, room)}
            >
              <div class="room-item-body">
                <div class="room-item-name">{sidebarRoomName(room)}</div>
                <CountLine count={room.participantCount} roomCode={room.isPrivateRoom ? room.roomCode : undefined} />
              </div>
              {room.isPrivateRoom && (
                <FloatingTooltip text="Скопировать код комнаты">
                  <button
                    class="room-item-copy"
                    onClick={(event) => {
                      stop(event);
                      copyCode(room);
                    }}
                  >
                    <Copy size={14} />
                  </button>
                </FloatingTooltip>
              )}
              <LeaveButton onLeave={() => roomList.leaveVoiceRoom(room.id)} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
