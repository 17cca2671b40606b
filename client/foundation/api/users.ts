import { sleep } from "../timers";
import { callApi, type ApiContext } from "./context";
import { isSuccess, type Reply } from "./http";
import type { PresenceStatus } from "./wire";

export const STATUS_ATTEMPTS = 3;
export const STATUS_RETRY_PAUSE_MS = 500;

export interface UsersApi {
  ping(token: string): Promise<Reply>;
  /** Up to three attempts 500 ms apart; any non-success status or network failure is tried again. */
  setStatus(token: string, status: PresenceStatus): Promise<{ success: boolean }>;
}

export const createUsersApi = (ctx: ApiContext): UsersApi => ({
  ping: (token) => callApi(ctx, "POST", "/users/ping", { token }),
  async setStatus(token, status) {
    const signal = ctx.sessionSignal?.();
    for (let attempt = 1; attempt <= STATUS_ATTEMPTS; attempt++) {
      if (attempt > 1) await sleep(ctx.timers, STATUS_RETRY_PAUSE_MS);
      if (signal?.aborted) break;
      const reply = await callApi(ctx, "POST", "/users/status", { token, json: { status }, signal });
      if (isSuccess(reply)) return { success: true };
    }
    return { success: false };
  },
});
