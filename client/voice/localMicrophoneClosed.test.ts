// The capture while the microphone is closed: muted, push-to-talk released, or failing to come back.
import { describe, expect, it, test, vi } from "vitest";
import { FakeAudioContext, fakeMedia } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes, SETTINGS } from "./testing/connection";
import type { VoiceRoomConnection } from "./voiceRoomConnection";

cleanRoomEachTest();

describe("the capture while the microphone is closed", () => {
  const live = (media: ReturnType<typeof fakeMedia>) => media.streams.filter((stream) => stream.stopped === 0);

  it("push-to-talk keeps one capture across presses and releases", async () => {
    const { connection, media } = roomOnFakes({ settings: { pttMode: true } });
    connection.start();
    await vi.runAllTimersAsync();
    for (let i = 0; i < 3; i++) {
      connection.microphone.pushToTalk.press();
      connection.microphone.pushToTalk.release();
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(media.streams).toHaveLength(1);
    expect(live(media)).toHaveLength(1);
    connection.destroy();
  });

  it("a muted open microphone ends its capture and captures the same device anew when opened", async () => {
    const { connection, media, room } = roomOnFakes({ settings: { micDeviceId: "mic-2", noiseSuppression: false } });
    connection.start();
    await vi.runAllTimersAsync();
    const [context] = FakeAudioContext.open;
    connection.toggleMute();
    expect(live(media)).toHaveLength(0);
    expect(context.state).toBe("suspended");
    connection.toggleMute();
    await vi.advanceTimersByTimeAsync(0);
    expect(live(media)).toHaveLength(1);
    expect(media.constraints[1]).toEqual(media.constraints[0]);
    // Unprocessed, the new capture's own track goes onto the same publication, which the graph never joins.
    expect(context.state).toBe("suspended");
    expect(room.localParticipant.published).toHaveLength(1);
    const [, fresh] = media.streams;
    expect(room.localParticipant.micTrack.replaced).toEqual([fresh.tracks[0]]);
    expect(room.localParticipant.micTrack.sender.track).toBe(fresh.tracks[0]);
    connection.destroy();
  });

  test.each([
    ["muted again before the capture arrives", (c: VoiceRoomConnection) => c.toggleMute(), 0],
    [
      "switched to push-to-talk before it arrives",
      (c: VoiceRoomConnection) => c.updateSettings({ ...SETTINGS, pttMode: true }),
      1,
    ],
    ["torn down before it arrives", (c: VoiceRoomConnection) => c.destroy(), 0],
  ])("opened, then %s: the captures left running are what the state needs", async (_title, next, liveAfter) => {
    const { connection, media } = roomOnFakes();
    connection.start();
    await vi.runAllTimersAsync();
    connection.toggleMute();
    connection.toggleMute();
    next(connection);
    await vi.advanceTimersByTimeAsync(0);
    expect(live(media)).toHaveLength(liveAfter);
    connection.destroy();
    expect(live(media)).toHaveLength(0);
  });

  it("a capture that fails on opening leaves the microphone shown muted", async () => {
    const media = fakeMedia();
    const { connection, log } = roomOnFakes({ media });
    connection.start();
    await vi.runAllTimersAsync();
    connection.toggleMute();
    media.getUserMedia = async () => {
      throw new Error("device gone");
    };
    connection.toggleMute();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.isMuted()).toBe(true);
    expect(log).toHaveBeenCalledWith("[VoiceRoom] Microphone error:", expect.any(Error));
    connection.destroy();
  });

  test.each([
    ["says so at each refusal", false, 2],
    ["says nothing once the room is gone", true, 0],
  ])("a device that refuses to open again %s", async (_title, leaves, told) => {
    const media = fakeMedia();
    const onMuteChange = vi.fn();
    const { connection, showToast } = roomOnFakes({ media, callbacks: { onMuteChange } });
    connection.start();
    await vi.runAllTimersAsync();
    connection.toggleMute();
    let refuse = () => undefined as void;
    media.getUserMedia = () =>
      new Promise((_resolve, reject) => {
        refuse = () => reject(new DOMException("Could not start audio source", "NotReadableError"));
      });
    for (let attempt = 0; attempt < 2; attempt++) {
      connection.toggleMute();
      if (leaves) connection.destroy();
      refuse();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(showToast.mock.calls).toEqual(Array(told).fill(["Не удалось включить микрофон", "error"]));
    if (!leaves) {
      expect(connection.isMuted()).toBe(true);
      expect(onMuteChange.mock.calls.slice(-2)).toEqual([[false], [true]]);
    }
    connection.destroy();
  });
});
