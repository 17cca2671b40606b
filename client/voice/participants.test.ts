import { describe, expect, test } from "vitest";
import { buildParticipantRecords, participantAvatarLetter, participantStatusText } from "./participants";

describe("participant records", () => {
  test.each([
    ["the first letter, upper-cased", "борис", "Б"],
    ["the part before a bracketed note", "ника [ПК 7]", "Н"],
    ["a question mark for an empty name", "", "?"],
    ["a bracket without a blank stays part of the name", "[x]y", "["],
    ["a whole emoji at the start", "🇷🇺 Иван [ПК 2]", "🇷🇺"],
  ])("avatar: %s", (_title, name, letter) => {
    expect(participantAvatarLetter(name)).toBe(letter);
  });

  test.each([
    ["speaking wins over muted", { isSpeaking: true, isMuted: true }, "Говорит"],
    ["muted", { isSpeaking: false, isMuted: true }, "Микрофон выкл."],
    ["present", { isSpeaking: false, isMuted: false }, "В комнате"],
  ])("status line: %s", (_title, flags, text) => {
    expect(participantStatusText({ identity: "a", name: "a", isVeriv: false, ...flags })).toBe(text);
  });

  test("the player comes first and an empty name falls back to the identity", () => {
    const records = buildParticipantRecords(
      { identity: "me", name: "Я", isSpeaking: false, isMicrophoneEnabled: false },
      [{ identity: "guest-9", name: "", isSpeaking: true, isMicrophoneEnabled: true }],
    );
    expect(records).toEqual([
      { identity: "me", name: "Я", isSpeaking: false, isMuted: true, isVeriv: true },
      { identity: "guest-9", name: "guest-9", isSpeaking: true, isMuted: false, isVeriv: false },
    ]);
  });
});
