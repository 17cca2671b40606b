// The room context menu: join a club member's room, or close an owned game or private room.
import { useStore } from "../shell/useStore";
import { Join, Trash } from "../voice/icons";
import type { RoomContextTarget, RoomsFeature } from "./roomsFeature";

export function RoomContextMenu({ feature }: { feature: RoomsFeature }) {
  const { ctx, roomList, moderation } = feature;
  const { contextMenu } = useStore(ctx.shared);
  const rooms = useStore(roomList.store);
  const target = contextMenu?.target as RoomContextTarget | undefined;
  if (!contextMenu || !target) return null;

  const close = () => ctx.shared.set({ contextMenu: null });
  let item: { text: string; danger: boolean; icon: preact.JSX.Element; run(): void } | null = null;
  if (target.kind === "member") {
    item = {
      text: "Присоединиться",
      danger: false,
      icon: <Join size={14} />,
      run: () => void roomList.joinVedeMemberRoom(target.memberId, target.memberName),
    };
  } else {
    const room = rooms.rooms.find((entry) => entry.id === target.roomId);
    if (room?.isOwner && room.isGameRoom) {
      const guestId = ctx.session.state.get().guest?.id ?? null;
      item = { text: "Закрыть комнату", danger: true, icon: <Trash size={14} />, run: () => void moderation.closeGameRoom(room, guestId) };
    } else if (room?.isOwner && room.isPrivateRoom) {
      item = { text: "Закрыть комнату", danger: true, icon: <Trash size={14} />, run: () => void moderation.closePrivateRoom(room) };
    }
  }
  if (!item) return null;
  const chosen = item;
  return (
    <div class="context-menu" style={{ left: contextMenu.x + "px", top: contextMenu.y + "px" }} onClick={(event) => event.stopPropagation()}>
      <button
        class={chosen.danger ? "context-menu-item danger" : "context-menu-item"}
        onClick={() => {
          close();
          chosen.run();
        }}
      >
        {chosen.icon}
        {chosen.text}
      </button>
    </div>
  );
}
