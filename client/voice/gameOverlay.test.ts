import { describe, expect, test } from "vitest";
import type { ParticipantRecord } from "../foundation/contracts";
import { GameOverlay, speakingIdentities, type OverlayInputs, type OverlayState } from "./gameOverlay";

const player = (identity: string, isSpeaking: boolean, name = identity.toUpperCase()): ParticipantRecord => ({
  identity,
  name,
  isSpeaking,
  isMuted: false,
  isVeriv: identity === "me",
});

describe("who the overlay names", () => {
  test.each([
    { title: "nobody speaks", shown: [], speaking: [], expected: [] },
    { title: "newcomers in the room's order", shown: [], speaking: ["a", "c"], expected: ["a", "c"] },
    { title: "those shown keep their place", shown: ["c", "a"], speaking: ["a", "b", "c"], expected: ["c", "a", "b"] },
    { title: "one who stopped leaves his row", shown: ["a", "b"], speaking: ["b"], expected: ["b"] },
    {
      title: "five at most: the sixth waits for a free row",
      shown: ["a", "b", "c", "d", "e"],
      speaking: ["f", "a", "b", "c", "d", "e"],
      expected: ["a", "b", "c", "d", "e"],
    },
  ])("$title", ({ shown, speaking, expected }) => {
    const participants = ["me", "a", "b", "c", "d", "e", "f"].map((id) => player(id, speaking.includes(id)));
    expect(speakingIdentities(shown, participants)).toEqual(expected);
  });
});

describe("the overlay's state", () => {
  const base: OverlayInputs = {
    connected: true,
    muted: false,
    participants: [player("me", false), player("a", true, "Аня")],
    showMutedBadge: false,
    windowActive: false,
  };

  function overlay(inputs: OverlayInputs) {
    let current = inputs;
    const sent: OverlayState[] = [];
    const overlay = new GameOverlay(
      () => current,
      (state) => sent.push(state),
    );
    const change = async (next: Partial<OverlayInputs>) => {
      current = { ...current, ...next };
      overlay.update();
      await Promise.resolve();
    };
    return { overlay, sent, change };
  }

  test.each([
    { title: "over a game: who speaks", inputs: {}, expected: { mutedBadge: false, speakers: ["Аня"] } },
    {
      title: "muted, with the badge asked for: the badge and who speaks",
      inputs: { muted: true, showMutedBadge: true },
      expected: { mutedBadge: true, speakers: ["Аня"] },
    },
    {
      title: "the player speaking is named too",
      inputs: { participants: [player("me", true, "Я"), player("a", true, "Аня")] },
      expected: { mutedBadge: false, speakers: ["Я", "Аня"] },
    },
    {
      title: "two players of one name: both rows",
      inputs: { participants: [player("a", true, "Аня"), player("b", true, "Аня")] },
      expected: { mutedBadge: false, speakers: ["Аня", "Аня"] },
    },
  ])("$title", async ({ inputs, expected }) => {
    const { sent, change } = overlay(base);
    await change(inputs);
    expect(sent).toEqual([expected]);
  });

  test.each([
    { title: "the program's window in front", inputs: { windowActive: true, muted: true, showMutedBadge: true } },
    { title: "no connected room", inputs: { connected: false, muted: true, showMutedBadge: true } },
    { title: "muted, without the badge asked for, nobody speaking", inputs: { muted: true, participants: [] } },
    { title: "the badge asked for, the microphone open", inputs: { showMutedBadge: true, participants: [] } },
  ])("nothing to show with $title, and nothing is sent", async ({ inputs }) => {
    const { sent, change } = overlay(base);
    await change(inputs);
    expect(sent).toEqual([]);
  });

  test("the changes of one task are sent once, and the same state is not sent again", async () => {
    const { overlay: gameOverlay, sent, change } = overlay({ ...base, participants: [] });
    gameOverlay.update();
    gameOverlay.update();
    await change({ muted: true, showMutedBadge: true });
    await change({});
    expect(sent).toEqual([{ mutedBadge: true, speakers: [] }]);
  });

  test("coming to the program's window takes everything away; back in the game it returns", async () => {
    const { sent, change } = overlay({ ...base, muted: true, showMutedBadge: true });
    await change({});
    await change({ windowActive: true });
    await change({ windowActive: false });
    expect(sent).toEqual([
      { mutedBadge: true, speakers: ["Аня"] },
      { mutedBadge: false, speakers: [] },
      { mutedBadge: true, speakers: ["Аня"] },
    ]);
  });

  test("stopping takes away what was shown and sends nothing afterwards", async () => {
    const { overlay: gameOverlay, sent, change } = overlay(base);
    await change({});
    gameOverlay.stop();
    await change({ muted: true, showMutedBadge: true });
    expect(sent).toEqual([
      { mutedBadge: false, speakers: ["Аня"] },
      { mutedBadge: false, speakers: [] },
    ]);
  });
});
