import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";
import { invalidPathParameter, pathSegment } from "./pathSegment";
import type { Id } from "./wire";

export interface GameRoomsApi {
  my(token: string): Promise<Reply>;
  close(token: string, id: Id): Promise<Reply>;
  status(id: Id): Promise<Reply>;
  statusByRoom(roomName: string): Promise<Reply>;
  privateRoomStatus(roomName: string): Promise<Reply>;
}

// Ids and room names come from server answers and other players' posts: each goes in as one encoded segment.
function callWith(
  ctx: ApiContext,
  method: string,
  value: Id,
  path: (segment: string) => string,
  token?: string,
): Promise<Reply> {
  const segment = pathSegment(value);
  if (segment === null) return Promise.resolve(invalidPathParameter(value));
  return callApi(ctx, method, path(segment), token === undefined ? undefined : { token });
}

export const createGameRoomsApi = (ctx: ApiContext): GameRoomsApi => ({
  my: (token) => callApi(ctx, "GET", "/gamerooms/my", { token }),
  close: (token, id) => callWith(ctx, "DELETE", id, (s) => "/gamerooms/" + s, token),
  status: (id) => callWith(ctx, "GET", id, (s) => "/gamerooms/" + s + "/status"),
  statusByRoom: (roomName) => callWith(ctx, "GET", roomName, (s) => "/gamerooms/by-room/" + s + "/status"),
  privateRoomStatus: (roomName) => callWith(ctx, "GET", roomName, (s) => "/private-room/status/" + s),
});
