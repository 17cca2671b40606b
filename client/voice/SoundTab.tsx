// The "Звук" tab: devices, volumes, the transmission mode, the two hotkeys and noise suppression.
import { Cross } from "./icons";
import { useStore } from "../shell/useStore";
import type { AudioDevice, AudioSettings, VolumeKind } from "./audioSettings";
import { DEFAULT_DEVICE } from "./audioSettings";
import type { HotkeyKind } from "./hotkeyRules";
import type { Hotkeys } from "./hotkeys";
import { SettingRow, Toggle } from "../shell/settings/settingsControls";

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
      <option value={DEFAULT_DEVICE}>По умолчанию</option>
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
  audio: AudioSettings;
}

function VolumeRow({ label, value, kind, audio }: VolumeRowProps) {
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
        onInput={(e) => audio.saveVolume(kind, Number(e.currentTarget.value))}
      />
    </SettingRow>
  );
}

function HotkeyButton({ kind, hotkeys, waiting }: { kind: HotkeyKind; hotkeys: Hotkeys; waiting: string }) {
  const state = useStore(hotkeys.state);
  const hotkey = kind === "mic" ? state.micHotkey : state.deafenHotkey;
  const recording = state.recordingHotkey === kind;
  return (
    <div class="hotkey-control">
      <button
        type="button"
        class={recording ? "hotkey-btn recording" : "hotkey-btn"}
        onClick={() => hotkeys.startRecordingHotkey(kind)}
      >
        {recording ? state.pendingModifiers || waiting : hotkey || "Не назначено"}
      </button>
      {hotkey && (
        <button
          type="button"
          class="hotkey-reset"
          title="Сбросить"
          aria-label="Сбросить"
          onClick={() => hotkeys.setHotkey(kind, "")}
        >
          <Cross size={14} />
        </button>
      )}
    </div>
  );
}

export function SoundTab({ audio, hotkeys }: { audio: AudioSettings; hotkeys: Hotkeys }) {
  const state = useStore(audio.state);
  const ptt = !state.voiceActivation;
  return (
    <div class="settings-section">
      <h3>Устройства ввода/вывода</h3>
      <SettingRow label="Микрофон">
        <DeviceSelect
          label="Микрофон"
          devices={state.audioDevices.inputs}
          value={state.selectedMic}
          unnamed="Микрофон "
          onChoose={(id) => audio.setSelectedMic(id)}
        />
      </SettingRow>
      <SettingRow label="Динамики">
        <DeviceSelect
          label="Динамики"
          devices={state.audioDevices.outputs}
          value={state.selectedSpeaker}
          unnamed="Динамик "
          onChoose={(id) => audio.setSelectedSpeaker(id)}
        />
      </SettingRow>

      <h3>Громкость</h3>
      <VolumeRow label="Микрофон" value={state.inputVolume} kind="input" audio={audio} />
      <VolumeRow label="Динамики" value={state.outputVolume} kind="output" audio={audio} />

      <h3>Режим микрофона</h3>
      <SettingRow label="Режим передачи" description={ptt ? "Нажми и говори" : "Микрофон всегда включен"}>
        <select
          class="setting-select mode-select"
          aria-label="Режим передачи"
          value={ptt ? MODE_PTT : MODE_VOICE}
          onChange={(e) => audio.setVoiceActivation(e.currentTarget.value === MODE_VOICE)}
        >
          <option value={MODE_VOICE}>Всегда открыт</option>
          <option value={MODE_PTT}>Рация</option>
        </select>
      </SettingRow>

      <h3>Горячие клавиши</h3>
      <SettingRow label="Клавиша микрофона" description={ptt ? "Зажать для разговора" : "Нажать для вкл/выкл"}>
        <HotkeyButton kind="mic" hotkeys={hotkeys} waiting="Нажмите клавишу..." />
      </SettingRow>
      <SettingRow label="Отключить звук" description="Выключить динамики">
        <HotkeyButton kind="deafen" hotkeys={hotkeys} waiting="Нажмите клавиши..." />
      </SettingRow>

      <h3>Обработка звука</h3>
      <SettingRow label="Подавление шума" description="Убирает фоновые звуки (вентилятор, клавиатура)">
        <Toggle
          label="Подавление шума"
          on={state.noiseSuppression}
          onToggle={() => audio.setNoiseSuppression(!state.noiseSuppression)}
        />
      </SettingRow>
    </div>
  );
}
