import { RoomEvent } from "livekit-client";
import { describe, expect, it, test, vi } from "vitest";
import type { VoiceRoomCallbacks } from "./voiceRoom";
import { cleanRoomEachTest, roomOnFakes } from "./testing/connection";

cleanRoomEachTest();

describe("chat data", () => {
  async function connected(callbacks: VoiceRoomCallbacks = {}) {
    const ctx = roomOnFakes({ callbacks });
    ctx.connection.start();
    await vi.runAllTimersAsync();
    return ctx;
  }
  const bytes = (value: string) => new TextEncoder().encode(value);

  test.each([
    [
      "a chat message",
      '{"type":"chat","id":"7-abc","text":"hi","timestamp":5}',
      { id: "7-abc", text: "hi", sender: "Боря", timestamp: 5 },
    ],
    [
      "a chat message without id and time",
      '{"type":"chat","text":"hi"}',
      { id: "1000", text: "hi", sender: "Боря", timestamp: 1000 },
    ],
    ["another type", '{"type":"reaction","text":"hi"}', null],
    ["invalid JSON", "{nope", null],
  ])("receives %s", async (_title, payload, expected) => {
    const onChatMessage = vi.fn();
    const { room } = await connected({ onChatMessage });
    room.emit(RoomEvent.DataReceived, bytes(payload), { identity: "b", name: "Боря" });
    if (expected) expect(onChatMessage).toHaveBeenCalledWith(expected);
    else expect(onChatMessage).not.toHaveBeenCalled();
  });

  it("sends trimmed text reliably and refuses blanks", async () => {
    const { connection, room } = await connected();
    expect(await connection.sendChatMessage("   ")).toBe(false);
    expect(await connection.sendChatMessage("  привет ")).toBe(true);
    expect(room.localParticipant.sentData).toHaveLength(1);
    const sent = JSON.parse(new TextDecoder().decode(room.localParticipant.sentData[0]));
    expect(sent).toEqual({
      type: "chat",
      id: expect.stringMatching(/^1000-[0-9a-z]{9}$/),
      text: "привет",
      timestamp: 1000,
    });
    room.localParticipant.dataError = new Error("closed");
    expect(await connection.sendChatMessage("x")).toBe(false);
  });

  it("does not send before it is connected", async () => {
    const { connection } = roomOnFakes();
    expect(await connection.sendChatMessage("x")).toBe(false);
  });
});
