import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";

export interface ClubsApi {
  members(token: string): Promise<Reply>;
  online(token: string): Promise<Reply>;
}

export const createClubsApi = (ctx: ApiContext): ClubsApi => ({
  members: (token) => callApi(ctx, "GET", "/clubs/members", { token }),
  online: (token) => callApi(ctx, "GET", "/clubs/online", { token }),
});
