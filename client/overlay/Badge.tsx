// The round microphone badge: a red crossed-out microphone once muted, a green one once open.
import { Mic, MicOff } from "../shell/ui/icons";

export interface BadgeState {
  /** Shown, or fading out. */
  visible: boolean;
  /** The state drawn; none before the first request. */
  muted: boolean | null;
}

const ICON_SIZE = 22;

const statusClass = (muted: boolean | null) =>
  muted === null ? "mic-status" : `mic-status ${muted ? "muted" : "unmuted"}`;

export function Badge({ visible, muted }: BadgeState) {
  return (
    <div class={visible ? "overlay-container visible" : "overlay-container"}>
      <div class={statusClass(muted)}>
        {muted === null ? null : muted ? <MicOff size={ICON_SIZE} /> : <Mic size={ICON_SIZE} />}
      </div>
    </div>
  );
}
