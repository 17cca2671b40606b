// The room context menu: join a club member's room, or close an owned game or private room.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import { useInsideWindow, useMenuKeys } from "../shell/ui/menu";
import type { RoomListState } from "./roomList";
import type { RoomRecord } from "../foundation/contracts";
import { isClosableRoom } from "./roomRecord";
import type { RoomContextMenu as OpenedMenu, RoomsUiState } from "./roomsUi";
import { Join, Trash } from "../shell/ui/icons";
import { TEXTS } from "./texts";

interface MenuItem {
  text: string;
  danger: boolean;
  icon: preact.JSX.Element;
  run(): void;
}

export interface RoomContextMenuProps {
  ui: Store<RoomsUiState>;
  rooms: Store<RoomListState>;
  onJoinMember(id: string | number, name: string): void;
  onCloseGameRoom(room: RoomRecord): void;
  onClosePrivateRoom(room: RoomRecord): void;
  onClose(): void;
}

export function RoomContextMenu(props: RoomContextMenuProps) {
  const { contextMenu } = useStore(props.ui);
  const rooms = useStore(props.rooms);
  if (!contextMenu) return null;
  const { target } = contextMenu;

  let item: MenuItem | null = null;
  if (target.kind === "member") {
    item = {
      text: TEXTS.join,
      danger: false,
      icon: <Join size={14} />,
      run: () => props.onJoinMember(target.memberId, target.memberName),
    };
  } else {
    const room = rooms.rooms.find((entry) => entry.id === target.roomId);
    if (room && isClosableRoom(room)) {
      const close = room.isGameRoom ? props.onCloseGameRoom : props.onClosePrivateRoom;
      item = { text: TEXTS.closeRoom, danger: true, icon: <Trash size={14} />, run: () => close(room) };
    }
  }
  if (!item) return null;
  // Keyed by the menu's opening, so that each opening takes the focus and gives it back.
  return <OpenMenu key={`${contextMenu.x},${contextMenu.y}`} menu={contextMenu} item={item} onClose={props.onClose} />;
}

function OpenMenu({ menu, item, onClose }: { menu: OpenedMenu; item: MenuItem; onClose(): void }) {
  const keys = useMenuKeys(onClose);
  useInsideWindow(keys.ref, menu.x, menu.y);
  return (
    <div
      class="context-menu"
      role="menu"
      ref={keys.ref}
      style={{ left: menu.x + "px", top: menu.y + "px" }}
      onKeyDown={keys.onKeyDown}
      onClick={(event) => event.stopPropagation()}
    >
      <button
        class={item.danger ? "context-menu-item danger" : "context-menu-item"}
        role="menuitem"
        onClick={keys.choose(item.run)}
      >
        {item.icon}
        {item.text}
      </button>
    </div>
  );
}
