// Where the room's players are heard: the chosen output device, for plain elements and amplified players.
import { RoomEvent } from "livekit-client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createAudioOutput } from "../foundation/audioOutput";
import { FakeAudioContext, FakeGain, FakeRemoteTrack, FakeRoom } from "./testing/fakes";
import { cleanRoomEachTest, roomOnFakes, SETTINGS } from "./testing/connection";

cleanRoomEachTest();

describe("output device", () => {
  let routed: () => Array<[string, string]> = () => [];
  /** Elements (and, where the engine has it, the output context) record where they were sent. */
  function withSinks(contextCanRoute: boolean) {
    const toElement = vi.spyOn(HTMLMediaElement.prototype, "setSinkId");
    const toContext = vi.fn(async function (this: { sinkId?: string }, sinkId: string) {
      this.sinkId = sinkId;
    });
    if (contextCanRoute)
      Object.defineProperty(FakeAudioContext.prototype, "setSinkId", { configurable: true, value: toContext });
    routed = () => [
      ...toElement.mock.calls.map((call, index): [string, string] => [
        (toElement.mock.contexts[index] as HTMLElement).id,
        call[0],
      ]),
      ...toContext.mock.calls.map((call): [string, string] => ["context", call[0]]),
    ];
  }
  afterEach(() => {
    vi.restoreAllMocks();
    delete (FakeAudioContext.prototype as { setSinkId?: unknown }).setSinkId;
  });

  it("plays on the chosen device, follows a change at once, and leaves the default alone", async () => {
    withSinks(false);
    const room = new FakeRoom();
    const early = room.addRemote("early");
    const { connection } = roomOnFakes({ room, settings: { speakerDeviceId: "speaker-2" } });
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
    await vi.advanceTimersByTimeAsync(0);
    connection.updateSettings({ ...SETTINGS, speakerDeviceId: "speaker-3" });
    connection.updateSettings({ ...SETTINGS, speakerDeviceId: "default" });
    connection.updateSettings({ ...SETTINGS, speakerDeviceId: "default", outputVolume: 90 });
    expect(routed()).toEqual([
      ["audio-early", "speaker-2"],
      ["audio-early", "speaker-3"],
      ["audio-early", ""],
    ]);
  });

  it("a player is silent until his element's switch to the chosen device has settled", async () => {
    let settle = () => undefined as void;
    vi.spyOn(HTMLMediaElement.prototype, "setSinkId").mockImplementation(
      () => new Promise<void>((resolve) => (settle = resolve)),
    );
    const room = new FakeRoom();
    const early = room.addRemote("early");
    const { connection } = roomOnFakes({ room, settings: { speakerDeviceId: "speaker-2" } });
    connection.start();
    await vi.runAllTimersAsync();
    room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
    await vi.advanceTimersByTimeAsync(0);
    const element = document.getElementById("audio-early") as HTMLAudioElement;
    // Until then Chromium would play him on the default device.
    expect(element.muted).toBe(true);
    settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(element.muted).toBe(false);
  });

  it.each([
    ["an engine that can route its output context: the context itself", true, [["context", "speaker-2"]]],
    ["an older engine: through the output's one element", false, [["", "speaker-2"]]],
  ])(
    "an amplified participant plays on the device the page's output is routed to, %s",
    async (_, contextCanRoute, expected) => {
      withSinks(contextCanRoute);
      const room = new FakeRoom();
      const early = room.addRemote("early");
      const context = new FakeAudioContext({});
      const output = createAudioOutput({ makeContext: () => context as unknown as AudioContext });
      // As the settings do for the chosen speakers.
      output.route("speaker-2");
      const { connection, audio } = roomOnFakes({
        room,
        output,
        settings: { outputVolume: 150, speakerDeviceId: "speaker-2" },
      });
      connection.start();
      await vi.runAllTimersAsync();
      room.emit(RoomEvent.TrackSubscribed, new FakeRemoteTrack(), {}, early);
      await vi.advanceTimersByTimeAsync(0);
      expect(routed()).toEqual(expected);
      const stage = audio.gainStages.get("early") as unknown as FakeGain;
      expect(stage.connections).toEqual([contextCanRoute ? context.destination : context.streamDestinations[0]]);
    },
  );
});
