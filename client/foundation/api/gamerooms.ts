import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";
import type { Id } from "./wire";

// Path parameters are inserted as they are: ids and room names are letters, digits, hyphens and underscores.
export interface GameRoomsApi {
  my(token: string): Promise<Reply>;
  close(token: string, id: Id): Promise<Reply>;
  status(id: Id): Promise<Reply>;
  statusByRoom(roomName: string): Promise<Reply>;
  privateRoomStatus(roomName: string): Promise<Reply>;
}

export const createGameRoomsApi = (ctx: ApiContext): GameRoomsApi => ({
  my: (token) => callApi(ctx, "GET", "/gamerooms/my", { token }),
  close: (token, id) => callApi(ctx, "DELETE", "/gamerooms/" + id, { token }),
  status: (id) => callApi(ctx, "GET", "/gamerooms/" + id + "/status"),
  statusByRoom: (roomName) => callApi(ctx, "GET", "/gamerooms/by-room/" + roomName + "/status"),
  privateRoomStatus: (roomName) => callApi(ctx, "GET", "/private-room/status/" + roomName),
});
