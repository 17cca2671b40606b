// The microphone check of the "Звук" tab: it captures only while the tab is shown, and its meter is read
// only while someone may be looking.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import { onWindowActivityChange, windowIsActive } from "../shell/ui/windowActivity";
import { useEffect, useState } from "preact/hooks";
import type { AudioSettingsState } from "./audioSettings";
import { MicCheck, type MicCheckDeps } from "./micCheck";

/** Whether someone may be looking: the window is shown and has the focus. */
function useWindowActive(): boolean {
  const [active, setActive] = useState(() => windowIsActive(window));
  useEffect(() => onWindowActivityChange(window, () => setActive(windowIsActive(window))), []);
  return active;
}

/** The microphone check lives while the tab is shown: the dialog closing or the other tab ends it. */
export function useMicCheck(audio: Store<AudioSettingsState>, muted: boolean, deps: MicCheckDeps): MicCheck {
  const state = useStore(audio);
  const [check] = useState(() => new MicCheck(deps));
  const active = useWindowActive();
  useEffect(() => () => check.stop(), [check]);
  useEffect(() => {
    check.update({
      micDeviceId: state.selectedMic,
      noiseSuppression: state.noiseSuppression,
      strongNoiseSuppression: state.strongNoiseSuppression,
      echoCancellation: state.echoCancellation,
      inputVolume: state.inputVolume,
      outputVolume: state.outputVolume,
      speakerDeviceId: state.selectedSpeaker,
      muted,
    });
  }, [
    check,
    state.selectedMic,
    state.noiseSuppression,
    state.strongNoiseSuppression,
    state.echoCancellation,
    state.inputVolume,
    state.outputVolume,
    state.selectedSpeaker,
    muted,
  ]);
  useEffect(() => check.setWatching(active), [check, active]);
  return check;
}
