// The board feature's views for the layout regions, each given what it draws.
import type { ComponentType } from "preact";
import type { Region } from "../foundation/features";
import type { SessionState } from "../foundation/session";
import type { BoardRoomList } from "../foundation/contracts";
import type { Store } from "../foundation/store";
import type { Board } from "./board";
import { boardActions } from "./boardActions";
import type { BoardUi } from "./boardUi";
import { BoardView } from "./BoardView";
import { LfgCreateDialog } from "./LfgCreateDialog";

export function boardViews(
  board: Board,
  ui: BoardUi,
  rooms: BoardRoomList["store"],
  session: Store<SessionState>,
): Partial<Record<Region, ComponentType>> {
  const actions = boardActions(board, ui);
  return {
    board: () => <BoardView board={board.store} ui={ui.store} actions={actions} rooms={rooms} session={session} />,
    overlay: () => <LfgCreateDialog board={board.store} actions={actions} />,
  };
}
