import { createAuthApi, type AuthApi } from "./auth";
import { createClubsApi, type ClubsApi } from "./clubs";
import type { ApiContext } from "./context";
import { createGameRoomsApi, type GameRoomsApi } from "./gamerooms";
import { createLfgApi, type LfgApi } from "./lfg";
import { createLivekitApi, type LivekitApi } from "./livekit";
import { createUsersApi, type UsersApi } from "./users";

/** Every request group of the club server's HTTP API. */
export interface Api {
  auth: AuthApi;
  users: UsersApi;
  clubs: ClubsApi;
  livekit: LivekitApi;
  gamerooms: GameRoomsApi;
  lfg: LfgApi;
}

export const createApi = (ctx: ApiContext): Api => ({
  auth: createAuthApi(ctx),
  users: createUsersApi(ctx),
  clubs: createClubsApi(ctx),
  livekit: createLivekitApi(ctx),
  gamerooms: createGameRoomsApi(ctx),
  lfg: createLfgApi(ctx),
});

export type { ApiContext } from "./context";
export { createHttp, isSuccess, errorText, type Http, type Reply } from "./http";
