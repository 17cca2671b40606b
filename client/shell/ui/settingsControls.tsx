// The pieces both tabs are made of: a row with its texts, the switch, and a row of one switch.
import type { ComponentChildren } from "preact";

export function SettingRow({
  label,
  description,
  children,
}: {
  label: string;
  description?: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <div class="setting-row">
      <div class="setting-info">
        <div class="setting-label">{label}</div>
        {description !== undefined && <div class="setting-description">{description}</div>}
      </div>
      {children}
    </div>
  );
}

/** A switch named by the label of its row; a disabled one cannot be flipped. */
export const Toggle = ({
  label,
  on,
  disabled = false,
  onToggle,
}: {
  label: string;
  on: boolean;
  disabled?: boolean;
  onToggle(): void;
}) => (
  <button
    type="button"
    role="switch"
    aria-label={label}
    aria-checked={on}
    class={on ? "toggle active" : "toggle"}
    disabled={disabled}
    onClick={onToggle}
  />
);

/** A row whose one control is a switch named by the row's label. */
export const ToggleRow = ({
  label,
  description,
  on,
  disabled,
  onToggle,
}: {
  label: string;
  description?: ComponentChildren;
  on: boolean;
  disabled?: boolean;
  onToggle(): void;
}) => (
  <SettingRow label={label} description={description}>
    <Toggle label={label} on={on} disabled={disabled} onToggle={onToggle} />
  </SettingRow>
);
