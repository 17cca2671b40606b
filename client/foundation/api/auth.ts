import { callApi, type ApiContext } from "./context";
import type { Reply } from "./http";

export const AUTH_TIMEOUT_MS = 5000;
/** Sign-out waits no longer for the server before it completes on this PC. */
export const SIGN_OUT_TIMEOUT_MS = 3000;

export interface AuthApi {
  login(nickname: string, hardwareId: string | null): Promise<Reply>;
  me(token: string): Promise<Reply>;
  hardware(hardwareId: string): Promise<Reply>;
  hardwareSave(token: string, hardwareId: string): Promise<Reply>;
  logout(token: string | null): Promise<Reply>;
}

export const createAuthApi = (ctx: ApiContext): AuthApi => ({
  login: (nickname, hardwareId) => callApi(ctx, "POST", "/auth/login", { json: { nickname, hardware_id: hardwareId } }),
  me: (token) => callApi(ctx, "GET", "/auth/me", { token, timeoutMs: AUTH_TIMEOUT_MS }),
  hardware: (hardwareId) =>
    callApi(ctx, "POST", "/auth/hardware", { json: { hardware_id: hardwareId }, timeoutMs: AUTH_TIMEOUT_MS }),
  hardwareSave: (token, hardwareId) =>
    callApi(ctx, "POST", "/auth/hardware/save", { token, json: { hardware_id: hardwareId } }),
  // Sent after the session has ended here, so it is not cancelled with it.
  logout: (token) => callApi(ctx, "POST", "/auth/logout", { token, timeoutMs: SIGN_OUT_TIMEOUT_MS, signal: null }),
});
