import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, test, vi } from "vitest";
import { createStore } from "../foundation/store";
import { TEXTS } from "./texts";
import type { VoiceRoomState } from "./voiceRoom";
import { VoiceRoomView, type VoiceRoomParts } from "./VoiceRoomView";

const CONNECTED: VoiceRoomState = {
  participants: [
    { identity: "7", name: "Аня", isSpeaking: false, isMuted: false, isVeriv: true },
    { identity: "8", name: "Боб", isSpeaking: true, isMuted: true, isVeriv: false },
  ],
  isMuted: false,
  isDeafened: false,
  connected: true,
  status: "connected",
  error: null,
  audioBlocked: false,
};

function mount(initial: VoiceRoomState) {
  const state = createStore(initial);
  const voiceRoom: VoiceRoomParts = {
    state,
    toggleMute: vi.fn(),
    toggleDeafen: vi.fn(),
    unblockAudio: vi.fn(),
    leave: vi.fn(),
  };
  const root = document.createElement("div");
  document.body.appendChild(root);
  act(() =>
    render(<VoiceRoomView voiceRoom={voiceRoom} isOwner={false} onKick={vi.fn()} onMuteParticipant={vi.fn()} />, root),
  );
  return { root, state, voiceRoom };
}

const button = (root: Element, selector: string) => root.querySelector<HTMLButtonElement>(selector)!;
const click = (element: HTMLElement) => act(() => element.click());

afterEach(() => {
  document.body.innerHTML = "";
});

describe("voice room view", () => {
  test("draws the room's state and follows its changes", () => {
    const { root, state } = mount(CONNECTED);
    expect([...root.querySelectorAll(".participant-name")].map((name) => name.textContent)).toEqual([
      TEXTS.you("Аня"),
      "Боб",
    ]);
    expect(button(root, ".voice-btn.mute").textContent).toBe(TEXTS.micOn);
    act(() => state.set({ isMuted: true, isDeafened: true, audioBlocked: true }));
    expect(button(root, ".voice-btn.mute").className).toBe("voice-btn mute active");
    expect(button(root, ".voice-btn.mute").textContent).toBe(TEXTS.micOff);
    expect(button(root, ".voice-btn.deafen").textContent).toBe(TEXTS.soundOff);
    expect(root.querySelector(".audio-unlock-banner span")?.textContent).toBe(TEXTS.audioBlocked);
  });

  test("the bar's buttons and the audio banner call the room's operations", () => {
    const { root, voiceRoom } = mount({ ...CONNECTED, audioBlocked: true });
    click(button(root, ".voice-btn.mute"));
    click(button(root, ".voice-btn.deafen"));
    click(button(root, ".audio-unlock-banner button"));
    click(button(root, ".voice-btn.disconnect"));
    expect(voiceRoom.toggleMute).toHaveBeenCalledTimes(1);
    expect(voiceRoom.toggleDeafen).toHaveBeenCalledTimes(1);
    expect(voiceRoom.unblockAudio).toHaveBeenCalledTimes(1);
    expect(voiceRoom.leave).toHaveBeenCalledTimes(1);
  });

  test("a failed room shows its error and a way back", () => {
    const { root, voiceRoom } = mount({ ...CONNECTED, status: "failed", error: "Комната недоступна" });
    expect(root.querySelector(".participants")?.textContent).toBe("Комната недоступна");
    expect(button(root, ".voice-btn.disconnect").textContent).toBe(TEXTS.back);
    click(button(root, ".voice-btn.disconnect"));
    expect(voiceRoom.leave).toHaveBeenCalledTimes(1);
  });
});
