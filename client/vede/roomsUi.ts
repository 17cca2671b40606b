// The rooms feature's own view state: the sidebar section, the join-by-code dialog, the "+" menu and the
// context menu with what it was opened on. Both menus close on any click that reaches the document.
import type { RoomId } from "../foundation/contracts";

/** Right-clicked thing of the room context menu; the member list opens it with a member target. */
export type RoomContextTarget =
  { kind: "room"; roomId: RoomId } | { kind: "member"; memberId: string | number; memberName: string };

export interface RoomContextMenu {
  x: number;
  y: number;
  target: RoomContextTarget;
}

export interface RoomsUiState {
  sectionExpanded: boolean;
  joinDialogOpen: boolean;
  code: string;
  roomMenuOpen: boolean;
  contextMenu: RoomContextMenu | null;
}
