// The "Звук" tab: devices, volumes with the level meter, the transmission mode with voice activation's
// threshold and push-to-talk's release delay, the two hotkeys, and the sound processing.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import type { AudioDevice, AudioSettingsState, VolumeKind } from "./audioSettings";
import { DEFAULT_DEVICE } from "./audioSettings";
import { METER_FLOOR_DB } from "./micCheck";
import { MAX_RELEASE_DELAY_MS } from "./pushToTalk";
import { DEFAULT_THRESHOLD_DB, THRESHOLD_MAX_DB, THRESHOLD_MIN_DB } from "./voiceGate";
import type { HotkeyKind } from "./hotkeyRules";
import type { HotkeysState } from "./hotkeys";
import { SettingRow, Toggle } from "../shell/ui/settingsControls";
import { isWindowActive } from "../shell/ui/windowActivity";
import { useEffect, useState } from "preact/hooks";
import { MicCheck, type MicCheckDeps } from "./micCheck";
import { browserMedia } from "./microphone";
import { loadNoiseSuppressor } from "./noiseSuppressor";
import { TEXTS } from "./texts";
import "./voice.css";
import { Cross } from "../shell/ui/icons";

export const MODE_VOICE = "voice";
export const MODE_PTT = "ptt";

function DeviceSelect({
  label,
  devices,
  value,
  unnamed,
  onChoose,
}: {
  label: string;
  devices: AudioDevice[];
  value: string;
  unnamed: string;
  onChoose(deviceId: string): void;
}) {
  return (
    <select
      class="setting-select device-select"
      aria-label={label}
      value={value}
      onChange={(e) => onChoose(e.currentTarget.value)}
    >
      <option value={DEFAULT_DEVICE}>{TEXTS.defaultDevice}</option>
      {devices.map((device) => (
        <option key={device.deviceId} value={device.deviceId}>
          {device.label || unnamed + device.deviceId.slice(0, 8)}
        </option>
      ))}
    </select>
  );
}

interface VolumeRowProps {
  label: string;
  value: number;
  kind: VolumeKind;
  onVolume: SoundTabActions["setVolume"];
}

function VolumeRow({ label, value, kind, onVolume }: VolumeRowProps) {
  return (
    <SettingRow label={label} description={`${value}%`}>
      <input
        type="range"
        class={`volume-slider volume-${kind}`}
        aria-label={label}
        min={0}
        max={200}
        step={1}
        value={value}
        onInput={(e) => onVolume(kind, Number(e.currentTarget.value))}
      />
    </SettingRow>
  );
}

interface HotkeyButtonProps {
  kind: HotkeyKind;
  hotkeys: Store<HotkeysState>;
  actions: SoundTabActions;
  waiting: string;
}

function HotkeyButton({ kind, hotkeys, actions, waiting }: HotkeyButtonProps) {
  const state = useStore(hotkeys);
  const hotkey = kind === "mic" ? state.micHotkey : state.deafenHotkey;
  const recording = state.recordingHotkey === kind;
  return (
    <div class="hotkey-control">
      <button
        type="button"
        class={recording ? "hotkey-btn recording" : "hotkey-btn"}
        onClick={() => actions.recordHotkey(kind)}
      >
        {recording ? state.pendingModifiers || waiting : hotkey || TEXTS.notAssigned}
      </button>
      {hotkey && (
        <button
          type="button"
          class="hotkey-reset"
          title={TEXTS.reset}
          aria-label={TEXTS.reset}
          onClick={() => actions.clearHotkey(kind)}
        >
          <Cross size={14} />
        </button>
      )}
    </div>
  );
}

/** Whether someone may be looking: the window is shown and has the focus. */
function useWindowActive(): boolean {
  const read = () => isWindowActive({ visibilityState: document.visibilityState, hasFocus: document.hasFocus() });
  const [active, setActive] = useState(read);
  useEffect(() => {
    const update = () => setActive(read());
    window.addEventListener("focus", update);
    window.addEventListener("blur", update);
    document.addEventListener("visibilitychange", update);
    return () => {
      window.removeEventListener("focus", update);
      window.removeEventListener("blur", update);
      document.removeEventListener("visibilitychange", update);
    };
  }, []);
  return active;
}

/** The microphone check lives while the tab is shown: the dialog closing or the other tab ends it. */
function useMicCheck(audio: Store<AudioSettingsState>, muted: boolean, deps: MicCheckDeps): MicCheck {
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

/** Where a level in dB sits on the meter, in percent of its width. */
const meterPercent = (db: number) => Math.round(((db - METER_FLOOR_DB) / -METER_FLOOR_DB) * 100);

function MicLevel({ check, muted, threshold }: { check: MicCheck; muted: boolean; threshold: number | null }) {
  const { level } = useStore(check.state);
  return (
    <SettingRow label={TEXTS.micLevel} description={muted ? TEXTS.micMuted : undefined}>
      <div
        class="mic-level"
        role="meter"
        aria-label={TEXTS.micLevel}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={level}
      >
        <div class="mic-level-fill" style={{ width: `${level}%` }} />
        {threshold !== null && <div class="mic-level-threshold" style={{ left: `${meterPercent(threshold)}%` }} />}
      </div>
    </SettingRow>
  );
}

/** Voice activation: off, or a threshold on the meter's scale below which nothing is sent. */
function ThresholdRow({ threshold, onThreshold }: { threshold: number | null; onThreshold(db: number | null): void }) {
  const on = threshold !== null;
  return (
    <SettingRow
      label={TEXTS.activationThreshold}
      description={on ? TEXTS.activationThresholdValue(threshold) : TEXTS.activationThresholdOff}
    >
      <div class="threshold-control">
        {on && (
          <input
            type="range"
            class="threshold-slider"
            aria-label={TEXTS.activationThreshold}
            min={THRESHOLD_MIN_DB}
            max={THRESHOLD_MAX_DB}
            step={1}
            value={threshold}
            onInput={(e) => onThreshold(Number(e.currentTarget.value))}
          />
        )}
        <Toggle
          label={TEXTS.activationThreshold}
          on={on}
          onToggle={() => onThreshold(on ? null : DEFAULT_THRESHOLD_DB)}
        />
      </div>
    </SettingRow>
  );
}

function ReleaseDelayRow({ delay, onDelay }: { delay: number; onDelay(ms: number): void }) {
  return (
    <SettingRow label={TEXTS.releaseDelay} description={TEXTS.releaseDelayValue(delay)}>
      <input
        type="range"
        class="release-delay-slider"
        aria-label={TEXTS.releaseDelay}
        min={0}
        max={MAX_RELEASE_DELAY_MS}
        step={10}
        value={delay}
        onInput={(e) => onDelay(Number(e.currentTarget.value))}
      />
    </SettingRow>
  );
}

function MicCheckToggle({ check }: { check: MicCheck }) {
  const { playback } = useStore(check.state);
  return (
    <SettingRow label={TEXTS.micCheck} description={TEXTS.micCheckDescription}>
      <Toggle label={TEXTS.micCheck} on={playback} onToggle={() => check.setPlayback(!playback)} />
    </SettingRow>
  );
}

/** What the tab's controls change. */
export interface SoundTabActions {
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
  recordHotkey(kind: HotkeyKind): void;
  clearHotkey(kind: HotkeyKind): void;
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
      <SettingRow label={TEXTS.showMutedBadge} description={TEXTS.showMutedBadgeDescription}>
        <Toggle
          label={TEXTS.showMutedBadge}
          on={state.showMutedBadge}
          onToggle={() => actions.setShowMutedBadge(!state.showMutedBadge)}
        />
      </SettingRow>

      <h3>{TEXTS.hotkeys}</h3>
      <SettingRow label={TEXTS.micHotkey} description={ptt ? TEXTS.micHotkeyPushToTalk : TEXTS.micHotkeyToggle}>
        <HotkeyButton kind="mic" hotkeys={hotkeys} actions={actions} waiting={TEXTS.pressKey} />
      </SettingRow>
      <SettingRow label={TEXTS.deafen} description={TEXTS.deafenDescription}>
        <HotkeyButton kind="deafen" hotkeys={hotkeys} actions={actions} waiting={TEXTS.pressKeys} />
      </SettingRow>

      <h3>{TEXTS.processing}</h3>
      <SettingRow label={TEXTS.noiseSuppression} description={TEXTS.noiseSuppressionDescription}>
        <Toggle
          label={TEXTS.noiseSuppression}
          on={state.noiseSuppression}
          onToggle={() => actions.setNoiseSuppression(!state.noiseSuppression)}
        />
      </SettingRow>
      <SettingRow label={TEXTS.strongNoiseSuppression} description={TEXTS.strongNoiseSuppressionDescription}>
        <Toggle
          label={TEXTS.strongNoiseSuppression}
          on={state.noiseSuppression && state.strongNoiseSuppression}
          disabled={!state.noiseSuppression}
          onToggle={() => actions.setStrongNoiseSuppression(!state.strongNoiseSuppression)}
        />
      </SettingRow>
      <SettingRow label={TEXTS.echoCancellation} description={TEXTS.echoCancellationDescription}>
        <Toggle
          label={TEXTS.echoCancellation}
          on={state.echoCancellation}
          onToggle={() => actions.setEchoCancellation(!state.echoCancellation)}
        />
      </SettingRow>
    </div>
  );
}
