import { sleep } from "../timers";
import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";
import { callWithSegment } from "./pathSegment";
import type { Id, LfgVisibility } from "./wire";

export type LfgScope = "my_vede" | "all_clubs" | "all";

export const CREATE_ATTEMPTS = 3;
export const CREATE_RETRY_PAUSE_MS = 1000;

export interface NewPost {
  game: string;
  map?: string;
  team_size?: number;
  visibility?: LfgVisibility;
  manual_close?: boolean;
  password?: string;
}

export interface LfgApi {
  list(token: string, scope?: LfgScope): Promise<Reply>;
  /** Up to three attempts 1000 ms apart; only a network failure is tried again. */
  create(token: string, post: NewPost): Promise<Reply>;
  close(token: string, id: Id): Promise<Reply>;
  join(token: string, id: Id, password: string | null): Promise<Reply>;
}

/** The body of POST /lfg with the defaults for unset fields. */
export const postBody = (post: NewPost) => ({
  game: post.game,
  map: post.map ?? "",
  team_size: post.team_size ?? 10,
  description: null,
  visibility: post.visibility ?? "my_vede",
  manual_close: post.manual_close ?? false,
  password: post.password ? post.password : null,
});

export const createLfgApi = (ctx: ApiContext): LfgApi => ({
  list: (token, scope = "my_vede") => callApi(ctx, "GET", "/lfg?scope=" + scope, { token }),
  async create(token, post) {
    let reply: Reply = { kind: "network", error: new Error("not sent") };
    const signal = ctx.sessionSignal?.();
    for (let attempt = 1; attempt <= CREATE_ATTEMPTS; attempt++) {
      if (attempt > 1) await sleep(ctx.timers, CREATE_RETRY_PAUSE_MS);
      if (signal?.aborted) return reply;
      reply = await callApi(ctx, "POST", "/lfg", { token, json: postBody(post), signal });
      if (reply.kind !== "network" && reply.kind !== "timeout") return reply;
      console.log("[Vede LFG] Create attempt " + attempt + " failed:", reply.error);
    }
    return reply;
  },
  // Post ids come from server answers: each goes in as one encoded segment.
  close: (token, id) => callWithSegment(ctx, "DELETE", id, (s) => "/lfg/" + s, { token }),
  join: (token, id, password) =>
    callWithSegment(ctx, "POST", id, (s) => "/lfg/" + s + "/join", { token, json: { password } }),
});
