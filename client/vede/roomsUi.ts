// The rooms feature's own view state: the sidebar section, the join-by-code dialog and what a context menu
// was opened on.
import type { RoomId } from "./roomRecord";

/** Right-clicked thing of the room context menu; the member list opens it with a member target. */
export type RoomContextTarget =
  | { kind: "room"; roomId: RoomId }
  | { kind: "member"; memberId: string | number; memberName: string };

export interface RoomsUiState {
  sectionExpanded: boolean;
  joinDialogOpen: boolean;
  code: string;
}
