// The share button of the voice bar and the warning box above the bar's buttons.
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import { MAX_VIEWERS, type ScreenShareState } from "./screenShare";
import { shareButtonView } from "./shareButton";
import { TEXTS } from "./texts";
import "./screenshare.css";
import { Monitor, MonitorOff, Warning } from "../shell/ui/icons";

export interface ScreenShareControlsProps {
  store: Store<ScreenShareState>;
  /** The warning a refused start leaves above the bar for a while. */
  warning: Store<{ text: string | null }>;
  ui: Store<{ roomName: string | null }>;
  /** Starts sharing, or stops it. */
  onPress(): void;
}

export function ScreenShareControls({ store, warning: warningStore, ui, onPress }: ScreenShareControlsProps) {
  const state = useStore(store);
  const { roomName } = useStore(ui);
  const { text: warning } = useStore(warningStore);
  const view = shareButtonView(state, roomName);
  return (
    <>
      {warning && (
        <div class="screen-share-warning">
          <Warning size={16} />
          <span>{warning}</span>
        </div>
      )}
      {/* The count stays beside the button when the bar wraps. */}
      <span class="screen-share-control">
        <button class={view.className} title={view.hint} onClick={onPress}>
          {view.sharing ? <MonitorOff /> : <Monitor />}
          {view.sharing ? TEXTS.stopLabel : TEXTS.startLabel}
        </button>
        {view.sharing && <span class="screen-share-viewers">{TEXTS.viewers(state.viewerCount, MAX_VIEWERS)}</span>}
      </span>
    </>
  );
}
