import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";
import { callWithSegment } from "./pathSegment";
import type { Id } from "./wire";

export interface GameRoomsApi {
  my(token: string): Promise<Reply>;
  close(token: string, id: Id): Promise<Reply>;
  status(id: Id): Promise<Reply>;
  statusByRoom(roomName: string): Promise<Reply>;
  privateRoomStatus(roomName: string): Promise<Reply>;
}

// Ids and room names come from server answers and other players' posts: each goes in as one encoded segment.
export const createGameRoomsApi = (ctx: ApiContext): GameRoomsApi => ({
  my: (token) => callApi(ctx, "GET", "/gamerooms/my", { token }),
  close: (token, id) => callWithSegment(ctx, "DELETE", id, (s) => "/gamerooms/" + s, { token }),
  status: (id) => callWithSegment(ctx, "GET", id, (s) => "/gamerooms/" + s + "/status"),
  statusByRoom: (roomName) => callWithSegment(ctx, "GET", roomName, (s) => "/gamerooms/by-room/" + s + "/status"),
  privateRoomStatus: (roomName) => callWithSegment(ctx, "GET", roomName, (s) => "/private-room/status/" + s),
});
