// The sidebar's room section: the own-room item, the other entries, the "+" menu.
import type { JSX } from "preact";
import { useStore } from "../shell/ui/useStore";
import { FloatingTooltip } from "../shell/ui/Tooltip";
import { isContextMenuKey, menuPointUnder, useMenuKeys } from "../shell/ui/menu";
import { participantCountText } from "./panelText";
import type { RoomRecord } from "../foundation/contracts";
import { MAX_ROOMS, isClosableRoom, personalRoomName, sidebarRoomName } from "./roomRecord";
import type { SessionState } from "../foundation/session";
import type { Store } from "../foundation/store";
import type { RoomListState } from "./roomList";
import type { RoomsUiState } from "./roomsUi";
import "./rooms.css";
import { Chevron, Copy, Cross, Key, Plus } from "../shell/ui/icons";
import { TEXTS } from "./texts";

const stop = (event: Event) => event.stopPropagation();

/** An icon button of a room item with its floating hint, which also names it. */
function ItemButton(props: { class: string; hint: string; onPress(): void; children: JSX.Element }) {
  return (
    <FloatingTooltip text={props.hint}>
      <button
        class={props.class}
        aria-label={props.hint}
        onClick={(event) => {
          stop(event);
          props.onPress();
        }}
      >
        {props.children}
      </button>
    </FloatingTooltip>
  );
}

const LeaveButton = ({ onLeave }: { onLeave(): void }) => (
  <ItemButton class="room-item-leave" hint={TEXTS.leaveRoom} onPress={onLeave}>
    <Cross size={14} />
  </ItemButton>
);

/**
 * The part of an item that the keyboard reaches: its name and count line. A press on it is a click on the
 * item (the item's own handler runs); its hover hint is the whole name.
 */
function ItemBody({ name, active, children }: { name: string; active: boolean; children: JSX.Element[] }) {
  return (
    <button class="room-item-body" title={name} aria-current={active ? "true" : undefined}>
      {children}
    </button>
  );
}

function CountLine({ count, roomCode }: { count: number; roomCode?: string }) {
  return (
    <span class={count > 0 ? "room-item-count active" : "room-item-count"}>
      {participantCountText(count, roomCode)}
    </span>
  );
}

export interface RoomSectionActions {
  /** Opens a listed room, or joins the own room when it is not listed. */
  openRoom(room: RoomRecord | undefined): void;
  leaveRoom(room: RoomRecord): void;
  copyCode(room: RoomRecord): void;
  createCustomRoom(): void;
  openJoinDialog(): void;
  toggleSection(): void;
  setRoomMenuOpen(open: boolean): void;
  openContextMenu(room: RoomRecord, x: number, y: number): void;
}

function RoomMenu({ actions }: { actions: RoomSectionActions }) {
  const menu = useMenuKeys(() => actions.setRoomMenuOpen(false));
  return (
    <div class="room-menu" role="menu" ref={menu.ref} onKeyDown={menu.onKeyDown}>
      <button class="room-menu-item" role="menuitem" onClick={menu.choose(actions.createCustomRoom)}>
        <Plus size={14} />
        {TEXTS.createPrivateRoom}
      </button>
      <button class="room-menu-item" role="menuitem" onClick={menu.choose(actions.openJoinDialog)}>
        <Key size={14} />
        {TEXTS.joinByCode}
      </button>
    </div>
  );
}

export interface RoomSectionProps {
  rooms: Store<RoomListState>;
  ui: Store<RoomsUiState>;
  session: Store<SessionState>;
  actions: RoomSectionActions;
}

export function RoomSection(props: RoomSectionProps) {
  const { actions } = props;
  const rooms = useStore(props.rooms);
  const ui = useStore(props.ui);
  const session = useStore(props.session);
  const ownName = session.guest ? personalRoomName(session.guest.id) : null;
  const own = rooms.rooms.find((room) => room.roomName === ownName);
  const others = rooms.rooms.filter((room) => room.roomName !== ownName);

  const openContextMenu = actions.openContextMenu;
  const onContextMenu = (event: MouseEvent, room: RoomRecord) => {
    if (!isClosableRoom(room)) return;
    event.preventDefault();
    stop(event);
    openContextMenu(room, event.clientX, event.clientY);
  };
  const onContextMenuKey = (event: KeyboardEvent, room: RoomRecord) => {
    if (!isContextMenuKey(event)) return;
    event.preventDefault();
    if (isClosableRoom(room)) {
      const { x, y } = menuPointUnder(event.currentTarget as Element);
      openContextMenu(room, x, y);
    }
  };
  const sectionTitle = TEXTS.roomsTitle(rooms.rooms.length, MAX_ROOMS);
  const ownItemName = own ? TEXTS.myRoom : TEXTS.myRoomToConnect;

  return (
    <div class="sidebar-section rooms-section">
      <div class="sidebar-section-header">
        <button class="sidebar-section-title" aria-expanded={ui.sectionExpanded} onClick={actions.toggleSection}>
          <Chevron size={12} open={ui.sectionExpanded} />
          <span>{sectionTitle}</span>
        </button>
        <div class="room-menu-anchor" onClick={stop}>
          <FloatingTooltip text={TEXTS.createPrivateRoom}>
            <button
              class="room-add-btn"
              aria-label={TEXTS.createPrivateRoom}
              aria-haspopup="menu"
              aria-expanded={ui.roomMenuOpen}
              onClick={() => actions.setRoomMenuOpen(!ui.roomMenuOpen)}
            >
              <Plus size={14} />
            </button>
          </FloatingTooltip>
          {ui.roomMenuOpen && <RoomMenu actions={actions} />}
        </div>
      </div>
      {ui.sectionExpanded && (
        <div class="room-list">
          {session.user && (
            <div
              class={
                "room-item own-room" + (own ? "" : " dimmed") + (own && rooms.activeRoomId === own.id ? " active" : "")
              }
              onClick={() => actions.openRoom(own)}
            >
              <ItemBody name={ownItemName} active={!!own && rooms.activeRoomId === own.id}>
                <span class="room-item-name">
                  {TEXTS.myRoom}
                  {own ? "" : <span class="room-item-hint">{TEXTS.toConnect}</span>}
                </span>
                <CountLine count={own ? own.participantCount : rooms.myRoomParticipantCount} />
              </ItemBody>
              {own && <LeaveButton onLeave={() => actions.leaveRoom(own)} />}
            </div>
          )}
          {others.map((room) => (
            <div
              key={room.id}
              class={"room-item" + (rooms.activeRoomId === room.id ? " active" : "") + (room.token ? "" : " parked")}
              onClick={() => actions.openRoom(room)}
              onContextMenu={(event) => onContextMenu(event, room)}
              onKeyDown={(event) => onContextMenuKey(event, room)}
            >
              <ItemBody name={sidebarRoomName(room)} active={rooms.activeRoomId === room.id}>
                <span class="room-item-name">{sidebarRoomName(room)}</span>
                <CountLine count={room.participantCount} roomCode={room.isPrivateRoom ? room.roomCode : undefined} />
              </ItemBody>
              {room.isPrivateRoom && (
                <ItemButton class="room-item-copy" hint={TEXTS.copyRoomCode} onPress={() => actions.copyCode(room)}>
                  <Copy size={14} />
                </ItemButton>
              )}
              <LeaveButton onLeave={() => actions.leaveRoom(room)} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
