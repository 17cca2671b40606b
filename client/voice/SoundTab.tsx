// The "Звук" tab: devices, volumes with the level meter, the transmission mode with voice activation's
// threshold and push-to-talk's release delay, the two hotkeys, and the sound processing.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import type { AudioSettingsState, VolumeKind } from "./audioSettings";
import type { HotkeysState } from "./hotkeys";
import { SettingRow, ToggleRow } from "../shell/ui/settingsControls";
import type { MicCheckDeps } from "./micCheck";
import { browserMedia } from "./microphone";
import { loadNoiseSuppressor } from "./noiseSuppressor";
import {
  DeviceSelect,
  type HotkeyActions,
  HotkeyButton,
  MicCheckToggle,
  MicLevel,
  ReleaseDelayRow,
  ThresholdRow,
  VolumeRow,
} from "./soundRows";
import { TEXTS } from "./texts";
import { useMicCheck } from "./useMicCheck";
import "./voice.css";

export const MODE_VOICE = "voice";
export const MODE_PTT = "ptt";

/** What the tab's controls change. */
export interface SoundTabActions extends HotkeyActions {
  chooseMic(deviceId: string): void;
  chooseSpeaker(deviceId: string): void;
  setVolume(kind: VolumeKind, value: number): void;
  setVoiceActivation(on: boolean): void;
  setNoiseSuppression(on: boolean): void;
  setStrongNoiseSuppression(on: boolean): void;
  setEchoCancellation(on: boolean): void;
  setActivationThreshold(db: number | null): void;
  setReleaseDelay(ms: number): void;
  setShowMutedBadge(on: boolean): void;
}

export interface SoundTabProps {
  audio: Store<AudioSettingsState>;
  hotkeys: Store<HotkeysState>;
  actions: SoundTabActions;
  /** The player's microphone is muted in a voice room. */
  micMuted?: boolean;
  /** The microphone check's capture and playback (tests). */
  micCheck?: Partial<MicCheckDeps>;
}

export function SoundTab({ audio, hotkeys, actions, micMuted = false, micCheck = {} }: SoundTabProps) {
  const state = useStore(audio);
  const check = useMicCheck(audio, micMuted, {
    media: browserMedia,
    loadSuppressor: loadNoiseSuppressor,
    log: console.log,
    ...micCheck,
  });
  const ptt = !state.voiceActivation;
  return (
    <div class="settings-section">
      <h3>{TEXTS.devices}</h3>
      <SettingRow label={TEXTS.microphone}>
        <DeviceSelect
          label={TEXTS.microphone}
          devices={state.audioDevices.inputs}
          value={state.selectedMic}
          unnamed={TEXTS.unnamedMicrophone}
          onChoose={actions.chooseMic}
        />
      </SettingRow>
      <SettingRow label={TEXTS.speakers}>
        <DeviceSelect
          label={TEXTS.speakers}
          devices={state.audioDevices.outputs}
          value={state.selectedSpeaker}
          unnamed={TEXTS.unnamedSpeaker}
          onChoose={actions.chooseSpeaker}
        />
      </SettingRow>

      <h3>{TEXTS.volume}</h3>
      <VolumeRow label={TEXTS.microphone} value={state.inputVolume} kind="input" onVolume={actions.setVolume} />
      <MicLevel check={check} muted={micMuted} threshold={ptt ? null : state.activationThreshold} />
      <VolumeRow label={TEXTS.speakers} value={state.outputVolume} kind="output" onVolume={actions.setVolume} />
      <MicCheckToggle check={check} />

      <h3>{TEXTS.micMode}</h3>
      <SettingRow label={TEXTS.transmission} description={ptt ? TEXTS.pushToTalkDescription : TEXTS.openMicDescription}>
        <select
          class="setting-select mode-select"
          aria-label={TEXTS.transmission}
          value={ptt ? MODE_PTT : MODE_VOICE}
          onChange={(e) => actions.setVoiceActivation(e.currentTarget.value === MODE_VOICE)}
        >
          <option value={MODE_VOICE}>{TEXTS.openMic}</option>
          <option value={MODE_PTT}>{TEXTS.pushToTalk}</option>
        </select>
      </SettingRow>
      {ptt ? (
        <ReleaseDelayRow delay={state.pttReleaseDelay} onDelay={actions.setReleaseDelay} />
      ) : (
        <ThresholdRow threshold={state.activationThreshold} onThreshold={actions.setActivationThreshold} />
      )}
      <ToggleRow
        label={TEXTS.showMutedBadge}
        description={TEXTS.showMutedBadgeDescription}
        on={state.showMutedBadge}
        onToggle={() => actions.setShowMutedBadge(!state.showMutedBadge)}
      />

      <h3>{TEXTS.hotkeys}</h3>
      <SettingRow label={TEXTS.micHotkey} description={ptt ? TEXTS.micHotkeyPushToTalk : TEXTS.micHotkeyToggle}>
        <HotkeyButton kind="mic" hotkeys={hotkeys} actions={actions} waiting={TEXTS.pressKey} />
      </SettingRow>
      <SettingRow label={TEXTS.deafen} description={TEXTS.deafenDescription}>
        <HotkeyButton kind="deafen" hotkeys={hotkeys} actions={actions} waiting={TEXTS.pressKeys} />
      </SettingRow>

      <h3>{TEXTS.processing}</h3>
      <ToggleRow
        label={TEXTS.noiseSuppression}
        description={TEXTS.noiseSuppressionDescription}
        on={state.noiseSuppression}
        onToggle={() => actions.setNoiseSuppression(!state.noiseSuppression)}
      />
      <ToggleRow
        label={TEXTS.strongNoiseSuppression}
        description={TEXTS.strongNoiseSuppressionDescription}
        on={state.noiseSuppression && state.strongNoiseSuppression}
        disabled={!state.noiseSuppression}
        onToggle={() => actions.setStrongNoiseSuppression(!state.strongNoiseSuppression)}
      />
      <ToggleRow
        label={TEXTS.echoCancellation}
        description={TEXTS.echoCancellationDescription}
        on={state.echoCancellation}
        onToggle={() => actions.setEchoCancellation(!state.echoCancellation)}
      />
    </div>
  );
}
