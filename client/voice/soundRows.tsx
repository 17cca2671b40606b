// The rows of the "Звук" tab: device choices, volume sliders, the level meter with voice activation's
// threshold on it, push-to-talk's release delay, the microphone check and the hotkey buttons.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import { SettingRow, Toggle, ToggleRow } from "../shell/ui/settingsControls";
import { Cross } from "../shell/ui/icons";
import type { AudioDevice, VolumeKind } from "./audioSettings";
import { DEFAULT_DEVICE } from "./audioSettings";
import type { HotkeyKind } from "./hotkeyRules";
import type { HotkeysState } from "./hotkeys";
import { METER_FLOOR_DB, type MicCheck } from "./micCheck";
import { MAX_RELEASE_DELAY_MS } from "./pushToTalk";
import { TEXTS } from "./texts";
import { DEFAULT_THRESHOLD_DB, THRESHOLD_MAX_DB, THRESHOLD_MIN_DB } from "./voiceGate";

export function DeviceSelect({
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
  onVolume(kind: VolumeKind, value: number): void;
}

export function VolumeRow({ label, value, kind, onVolume }: VolumeRowProps) {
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

/** What a hotkey button changes. */
export interface HotkeyActions {
  recordHotkey(kind: HotkeyKind): void;
  clearHotkey(kind: HotkeyKind): void;
}

interface HotkeyButtonProps {
  kind: HotkeyKind;
  hotkeys: Store<HotkeysState>;
  actions: HotkeyActions;
  waiting: string;
}

export function HotkeyButton({ kind, hotkeys, actions, waiting }: HotkeyButtonProps) {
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

/** Where a level in dB sits on the meter, in percent of its width. */
const meterPercent = (db: number) => Math.round(((db - METER_FLOOR_DB) / -METER_FLOOR_DB) * 100);

export function MicLevel({ check, muted, threshold }: { check: MicCheck; muted: boolean; threshold: number | null }) {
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
export function ThresholdRow({
  threshold,
  onThreshold,
}: {
  threshold: number | null;
  onThreshold(db: number | null): void;
}) {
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

export function ReleaseDelayRow({ delay, onDelay }: { delay: number; onDelay(ms: number): void }) {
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

export function MicCheckToggle({ check }: { check: MicCheck }) {
  const { playback } = useStore(check.state);
  return (
    <ToggleRow
      label={TEXTS.micCheck}
      description={TEXTS.micCheckDescription}
      on={playback}
      onToggle={() => check.setPlayback(!playback)}
    />
  );
}
