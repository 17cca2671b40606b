// The connected voice room's input chain, shared with the microphone check: while the player is in a room
// the check listens to the room's chain instead of opening a second capture of the same microphone (a second
// capture, audio context and suppressor worklet, to show the same sound).
import { createStore, type Store } from "../foundation/store";
import { chosenDevice, wantsRnnoise, type CaptureSettings, type InputChain } from "./microphone";

export interface RoomMicrophone {
  chain: InputChain;
  /** What the chain was opened with; the room keeps it until its next connection. */
  capture: CaptureSettings;
}

export type RoomMicrophoneStore = Store<{ current: RoomMicrophone | null }>;

export const createRoomMicrophone = (): RoomMicrophoneStore => createStore({ current: null as RoomMicrophone | null });

/** Process-wide, as only one voice room connection exists at a time. */
export const roomMicrophone = createRoomMicrophone();

/** Captures with the same key hear the same microphone through the same suppression and echo cancellation. */
export const captureKey = (capture: CaptureSettings) =>
  JSON.stringify([
    chosenDevice(capture.micDeviceId) ?? "",
    capture.noiseSuppression ?? true,
    wantsRnnoise(capture),
    capture.echoCancellation ?? true,
  ]);

/** The room's chain when it captures what `wanted` asks for; null when the check needs a capture of its own. */
export function matchingRoomChain(room: RoomMicrophone | null, wanted: CaptureSettings): InputChain | null {
  return room && captureKey(room.capture) === captureKey(wanted) ? room.chain : null;
}
