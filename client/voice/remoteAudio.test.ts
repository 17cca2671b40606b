import { describe, expect, test } from "vitest";
import { createAudioOutput } from "../foundation/audioOutput";
import { RemoteAudioElements, type OutputLevels } from "./remoteAudio";
import { FakeAudioContext, FakeRemoteTrack, INHERITED_NAMES } from "./testing/fakes";

const levels = (outputVolume: number, playerVolumes: OutputLevels["playerVolumes"] = {}): OutputLevels => ({
  outputVolume,
  deafened: false,
  sinkId: "",
  playerVolumes,
});

describe.each(INHERITED_NAMES)("a remote player named %j", (name) => {
  const attach = (output: OutputLevels) => {
    const audio = new RemoteAudioElements();
    const context = new FakeAudioContext({});
    const page = createAudioOutput({ makeContext: () => context as unknown as AudioContext });
    const refused = audio.attach(name, name, new FakeRemoteTrack(), output, page);
    return { audio, refused, element: document.getElementById(`audio-${name}`) as HTMLAudioElement };
  };

  test.each([
    ["at the output volume", levels(80), 0.8, undefined],
    ["amplified through a gain stage", levels(150), 1, 1.5],
    ["at his own volume", levels(100, { [name]: 50 }), 0.5, undefined],
  ])("is heard %s", async (_title, output, volume, gain) => {
    const { audio, refused, element } = attach(output);
    expect(await refused).toBe(false);
    expect(element.volume).toBe(volume);
    expect(audio.gainStages.get(name)?.gain.value).toBe(gain);
    audio.removeAll();
  });
});
