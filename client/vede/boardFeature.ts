// The board feature: the looking-for-group board wired to the controller, the session and the
// rooms feature's room list.
import type { Feature, FeatureFactory } from "../foundation/features";
import { realTimers } from "../foundation/timers";
import { Board } from "./board";
import { boardViews } from "./boardViews";
import type { BoardPosts, RoomsFeature } from "./roomsFeature";

export interface BoardFeature extends Feature, BoardPosts {
  slot: "board";
  board: Board;
  rooms: RoomsFeature;
}

export const createBoardFeature =
  (): FeatureFactory =>
  (ctx) => {
    const rooms = ctx.feature<RoomsFeature>("rooms");
    if (!rooms) throw new Error("The board needs the rooms feature listed before it");
    const session = () => ctx.session.state.get();
    const token = () => session().token ?? "";

    const board = new Board({
      token: () => session().token,
      guest: () => session().guest,
      vede: () => session().vede,
      roomList: rooms.roomList,
      listPosts: (scope) => ctx.api.lfg.list(token(), scope),
      clubsOnline: () => ctx.api.clubs.online(token()),
      myGameRoom: () => ctx.api.gamerooms.my(token()),
      createPost: (post) => ctx.api.lfg.create(token(), post),
      closePost: (id) => ctx.api.lfg.close(token(), id),
      joinPost: (id, password) => ctx.api.lfg.join(token(), id, password),
      gameRoomToken: (room) => ctx.api.livekit.token(token(), room, { refusalsFinal: false }),
      showToast: ctx.showToast,
      setView: (view) => ctx.session.setView(view),
      confirm: ctx.confirm,
      timers: realTimers,
    });

    // The list follows the signed-in player and the token; the own game room comes back with a token.
    const start = () => {
      void board.loadLFG();
      void board.loadMyGameRoom();
    };
    const stop = ctx.session.state.subscribe((next, previous) => {
      if (next.token !== previous.token && next.token) start();
      else if (next.user?.id !== previous.user?.id) void board.loadLFG();
    });
    if (session().token) start();

    const feature: BoardFeature = {
      slot: "board",
      board,
      rooms,
      posts: () => board.posts(),
      removePost: (id) => board.removePost(id),
      realtime: {
        onNewPost: (post) => board.handleNewPost(post),
        onUpdatePost: (update) => board.handleUpdatePost(update),
        onClosedPost: (closed) => board.handleClosedPost(closed),
      },
      onReconnect: start,
      onSignOut: () => board.clear(),
      dispose: stop,
    };
    feature.views = boardViews(feature);
    return feature;
  };
