// The board feature: the looking-for-group board wired to the controller, the session and the
// rooms feature's room list.
import type { Api } from "../foundation/api";
import type { RealtimeHandlers } from "../foundation/api/realtimeEvents";
import type { BoardPosts, BoardRoomList } from "../foundation/contracts";
import type { ConfirmOptions, Feature, FeatureFactory } from "../foundation/features";
import type { Session } from "../foundation/session";
import { realTimers, type Timers } from "../foundation/timers";
import type { ShowToast } from "../foundation/toast";
import { Board, type BoardDeps } from "./board";
import { BoardUi } from "./boardUi";
import { boardViews } from "./boardViews";

export interface BoardFeature extends Feature, BoardPosts {
  slot: "board";
  board: Board;
  /** The board's menus: open or not, and their delayed closes. */
  ui: BoardUi;
}

export interface BoardSources {
  api: Api;
  session: Pick<Session, "state" | "setView" | "lifetime">;
  roomList: BoardRoomList;
  showToast: ShowToast;
  confirm(options: ConfirmOptions): Promise<boolean>;
  timers?: Timers;
}

/** The board's collaborators from the club server's API groups and the session. */
export function boardDeps(sources: BoardSources): BoardDeps {
  const { api, session, roomList, showToast, confirm, timers = realTimers } = sources;
  const state = () => session.state.get();
  const token = () => state().token ?? "";
  return {
    token: () => state().token,
    session: () => session.lifetime(),
    guest: () => state().guest,
    vede: () => state().vede,
    roomList,
    listPosts: (scope) => api.lfg.list(token(), scope),
    clubsOnline: () => api.clubs.online(token()),
    myGameRoom: () => api.gamerooms.my(token()),
    createPost: (post) => api.lfg.create(token(), post),
    closePost: (id) => api.lfg.close(token(), id),
    joinPost: (id, password) => api.lfg.join(token(), id, password),
    gameRoomToken: (room) =>
      api.livekit.token(token(), room, {
        refusalsFinal: false,
        onNetworkFailure: (attempt, error) => console.error(`Voice token attempt ${attempt} failed:`, error),
      }),
    showToast,
    setView: (view) => session.setView(view),
    confirm,
    timers,
  };
}

/** The post events the board takes from the realtime channel. */
export const boardEvents = (board: Board): Partial<RealtimeHandlers> => ({
  onNewPost: (post) => board.handleNewPost(post),
  onUpdatePost: (update) => board.handleUpdatePost(update),
  onClosedPost: (closed) => board.handleClosedPost(closed),
});

export const createBoardFeature = (): FeatureFactory => (ctx) => {
  // The board lists and joins its game rooms in the rooms feature's list.
  const roomList = ctx.feature("rooms")?.boardRooms;
  if (!roomList) throw new Error("The board needs the rooms feature listed before it");
  const { api, session, showToast, confirm } = ctx;
  const deps = boardDeps({ api, session, roomList, showToast, confirm });
  const board = new Board(deps);
  const ui = new BoardUi(deps.timers);

  // The list follows the signed-in player and the token; the own game room comes back with a token.
  const start = () => {
    void board.loadLFG();
    void board.loadMyGameRoom();
  };
  const stop = session.state.subscribe((next, previous) => {
    if (next.token !== previous.token && next.token) start();
    else if (next.user?.id !== previous.user?.id) void board.loadLFG();
  });
  if (session.state.get().token) start();

  const feature: BoardFeature = {
    slot: "board",
    board,
    ui,
    posts: () => board.posts(),
    removePost: (id) => board.removePost(id),
    realtime: boardEvents(board),
    onReconnect: start,
    onSignOut: () => {
      board.clear();
      ui.clear();
    },
    dispose: stop,
  };
  feature.views = boardViews(board, ui, roomList.store, session.state);
  return feature;
};
