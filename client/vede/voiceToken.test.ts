import { describe, expect, test, vi } from "vitest";
import { getVoiceToken, type HttpAnswer } from "./voiceToken";

const answer = (status: number, body: unknown): HttpAnswer => ({ status, ok: status >= 200 && status < 300, body });
const NETWORK = Symbol("network");

describe("getVoiceToken", () => {
  test.each([
    ["a success", [answer(200, { token: "t1", extra: 1 })], { success: true, token: "t1", data: { token: "t1", extra: 1 } }, 1],
    ["500 twice, then success", [answer(500, {}), answer(502, {}), answer(200, { token: "t3" })], { success: true, token: "t3" }, 3],
    ["do-not-disturb", [answer(403, { error: "Пользователь в режиме «Не беспокоить»" })], { success: false, error: "dnd" }, 1],
    ["a ban, with the server's text", [answer(403, { error: "Доступ в комнату запрещён" })], { success: false, error: "banned", message: "Доступ в комнату запрещён" }, 1],
    ["another 403", [answer(403, { error: "Нет доступа" })], { success: false, error: "forbidden", message: "Нет доступа" }, 1],
    ["a 403 without a readable body", [answer(403, undefined)], { success: false, error: "forbidden", message: "" }, 1],
    ["404", [answer(404, {})], { success: false, error: "not_found" }, 1],
    ["three server errors", [answer(500, {}), answer(500, {}), answer(500, {})], { success: false, error: "failed" }, 3],
    ["network, then 500, then network", [NETWORK, answer(500, {}), NETWORK], { success: false, error: "network" }, 3],
    ["network once, then success", [NETWORK, answer(200, { token: "t" })], { success: true, token: "t" }, 2],
  ])("%s", async (_title, answers, expected, requests) => {
    const requestToken = vi.fn(async (room: string) => {
      expect(room).toBe("vede-room-1");
      const next = answers.shift();
      if (next === NETWORK) throw new TypeError("Failed to fetch");
      return next as HttpAnswer;
    });
    const sleep = vi.fn(async () => undefined);
    const result = await getVoiceToken({ requestToken, sleep }, "vede-room-1");
    expect(result).toMatchObject(expected);
    expect(requestToken).toHaveBeenCalledTimes(requests);
    expect(sleep.mock.calls).toEqual(Array.from({ length: requests - 1 }, () => [1000]));
  });
});
