import { sleep } from "../timers";
import { SERVER_REFUSAL_WORDS } from "../texts";
import { callApi, type ApiContext } from "./context";
import { noticeText } from "../displayText";
import { errorText, type Reply } from "./http";

export const TOKEN_ATTEMPTS = 3;
export const TOKEN_RETRY_PAUSE_MS = 1000;

export type VoiceTokenFailure = "dnd" | "banned" | "forbidden" | "not_found" | "failed" | "network";

export type VoiceTokenResult =
  | ({ success: true; token: string } & Record<string, unknown>)
  | { success: false; error: VoiceTokenFailure; message?: string };

export interface LivekitApi {
  /**
   * POST /livekit/token for a room, up to three attempts 1000 ms apart. With `refusalsFinal` (the rooms'
   * rule) a 403 or 404 ends the attempts and is classified; without it (a new game room after a post)
   * every non-success status is tried again. `onNetworkFailure` hears of every attempt that got no answer.
   */
  token(token: string, room: string, options?: TokenOptions): Promise<VoiceTokenResult>;
  kick(token: string, identity: string, room: string): Promise<Reply>;
  mute(token: string, identity: string, room: string): Promise<Reply>;
  clearBans(token: string, room: string): Promise<Reply>;
}

export interface TokenOptions {
  refusalsFinal?: boolean;
  /** Ends the attempts; by default the session's, so a sign-out stops them. */
  signal?: AbortSignal;
  onNetworkFailure?(attempt: number, error: Error): void;
}

type Step = { done: VoiceTokenResult } | { retry: VoiceTokenFailure };

/** Reads one answer of /livekit/token: a result, or the failure to report if no attempt is left. */
export function classifyTokenReply(reply: Reply, refusalsFinal: boolean): Step {
  if (reply.kind === "network" || reply.kind === "timeout") return { retry: "network" };
  if (reply.ok) {
    // A success status whose body cannot be read counts as a connection failure.
    if (reply.kind !== "answer" || typeof reply.data.token !== "string") return { retry: "network" };
    return { done: { ...reply.data, success: true, token: reply.data.token } };
  }
  if (!refusalsFinal) return { retry: "failed" };
  if (reply.status === 403) {
    const text = errorText(reply) ?? "";
    if (text.includes(SERVER_REFUSAL_WORDS.doNotDisturb)) return { done: { success: false, error: "dnd" } };
    // The refusal is told apart by the server's own words; the player is shown them safely.
    const message = noticeText(text);
    if (text.includes(SERVER_REFUSAL_WORDS.banned)) return { done: { success: false, error: "banned", message } };
    return { done: { success: false, error: "forbidden", message } };
  }
  if (reply.status === 404) return { done: { success: false, error: "not_found" } };
  return { retry: "failed" };
}

export const createLivekitApi = (ctx: ApiContext): LivekitApi => ({
  async token(token, room, { refusalsFinal = true, onNetworkFailure, signal = ctx.sessionSignal?.() } = {}) {
    let failure: VoiceTokenFailure = "failed";
    for (let attempt = 1; attempt <= TOKEN_ATTEMPTS; attempt++) {
      if (attempt > 1) await sleep(ctx.timers, TOKEN_RETRY_PAUSE_MS);
      if (signal?.aborted) return { success: false, error: "network" };
      const reply = await callApi(ctx, "POST", "/livekit/token", { token, json: { room }, signal });
      if (reply.kind === "network" || reply.kind === "timeout") onNetworkFailure?.(attempt, reply.error);
      const step = classifyTokenReply(reply, refusalsFinal);
      if ("done" in step) return step.done;
      failure = step.retry;
    }
    return { success: false, error: failure };
  },
  kick: (token, identity, room) => callApi(ctx, "POST", "/livekit/kick", { token, json: { identity, room } }),
  mute: (token, identity, room) => callApi(ctx, "POST", "/livekit/mute", { token, json: { identity, room } }),
  clearBans: (token, room) => callApi(ctx, "POST", "/livekit/clear-bans", { token, json: { room } }),
});
