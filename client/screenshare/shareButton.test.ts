import { describe, expect, test } from "vitest";
import { INITIAL_STATE, type ScreenShareState } from "./screenShare";
import { shareButtonView, warningFor } from "./shareButton";

const HERE = "vede-custom-abc123";
const THERE = "vede-room-9";
const BOB = { sharerId: 8, sharerUsername: "Боб" };

describe("the share button's look", () => {
  test.each<[string, Partial<ScreenShareState>, ReturnType<typeof shareButtonView>]>([
    ["nobody shares", {}, { className: "voice-btn screen", hint: undefined, sharing: false }],
    [
      "this player shares here",
      { isSharing: true, sharingRoom: HERE },
      { className: "voice-btn screen active", hint: undefined, sharing: true },
    ],
    [
      "this player shares in another room",
      { isSharing: true, sharingRoom: THERE },
      { className: "voice-btn screen active", hint: "Остановить трансляцию в другой комнате", sharing: true },
    ],
    [
      "another player shares here",
      { sharerInfo: BOB },
      { className: "voice-btn screen disabled-hint", hint: "Боб уже транслирует", sharing: false },
    ],
    [
      "this player shares elsewhere and watches another one here",
      { isSharing: true, sharingRoom: THERE, sharerInfo: BOB },
      { className: "voice-btn screen active", hint: "Остановить трансляцию в другой комнате", sharing: true },
    ],
  ])("when %s", (_, state, view) => {
    expect(shareButtonView({ ...INITIAL_STATE, ...state }, HERE)).toEqual(view);
  });
});

describe("the warning after a start", () => {
  test.each([
    [{ success: false, error: "already_sharing", sharerUsername: "Боб" } as const, "Боб уже транслирует экран"],
    [
      { success: false, error: "already_sharing_other_room", sharingRoom: THERE } as const,
      "Вы уже транслируете в другой комнате",
    ],
    [{ success: false, error: "cancelled" } as const, null],
    [{ success: false, error: "failed" } as const, null],
    [{ success: false, error: "no_room" } as const, null],
    [{ success: true } as const, null],
  ])("%o warns %s", (result, warning) => {
    expect(warningFor(result)).toBe(warning);
  });
});
