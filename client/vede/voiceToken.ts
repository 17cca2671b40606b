// Token request for a LiveKit room, with the club server's refusals told apart.

export const TOKEN_ATTEMPTS = 3;
export const TOKEN_RETRY_DELAY_MS = 1000;

/** One HTTP answer; a request that got no answer rejects instead. */
export interface HttpAnswer {
  status: number;
  ok: boolean;
  /** The parsed JSON body, or undefined when it could not be read. */
  body: unknown;
}

export type VoiceTokenFailure = "dnd" | "banned" | "forbidden" | "not_found" | "network" | "failed";

export type VoiceTokenResult =
  | { success: true; token: string; data: Record<string, unknown> }
  | { success: false; error: VoiceTokenFailure; message?: string };

export interface VoiceTokenDeps {
  /** POST "/livekit/token" with {room}. */
  requestToken(room: string): Promise<HttpAnswer>;
  sleep(ms: number): Promise<void>;
}

function errorText(body: unknown): string {
  if (typeof body === "object" && body !== null && "error" in body) {
    const error = (body as { error: unknown }).error;
    if (typeof error === "string") return error;
  }
  return "";
}

export function classifyRefusal(body: unknown): VoiceTokenResult {
  const message = errorText(body);
  if (message.includes("Не беспокоить")) return { success: false, error: "dnd" };
  if (message.includes("запрещён")) return { success: false, error: "banned", message };
  return { success: false, error: "forbidden", message };
}

export async function getVoiceToken(
  deps: VoiceTokenDeps,
  roomName: string,
  attempts = TOKEN_ATTEMPTS,
): Promise<VoiceTokenResult> {
  for (let attempt = 1; attempt <= attempts; attempt += 1) {
    if (attempt > 1) await deps.sleep(TOKEN_RETRY_DELAY_MS);
    let answer: HttpAnswer;
    try {
      answer = await deps.requestToken(roomName);
    } catch {
      if (attempt === attempts) return { success: false, error: "network" };
      continue;
    }
    if (answer.ok) {
      const data = (typeof answer.body === "object" && answer.body !== null ? answer.body : {}) as Record<
        string,
        unknown
      >;
      if (typeof data.token === "string") return { success: true, token: data.token, data };
      // A success without a readable token is no token at all.
      if (attempt === attempts) return { success: false, error: "network" };
      continue;
    }
    if (answer.status === 403) return classifyRefusal(answer.body);
    if (answer.status === 404) return { success: false, error: "not_found" };
  }
  return { success: false, error: "failed" };
}
