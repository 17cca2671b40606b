// The room panel's parts of screen sharing: the viewer above the voice room and the voice bar's controls.
import type { Store } from "../foundation/store";
import type { ScreenSharePanelParts } from "../foundation/contracts";
import type { ScreenShare } from "./screenShare";
import { ScreenShareControls } from "./ScreenShareControls";
import { ScreenShareViewer } from "./ScreenShareViewer";
import type { ShareButton } from "./shareButton";

export function shareViews(
  screenShare: ScreenShare,
  button: ShareButton,
  ui: Store<{ roomName: string | null }>,
): ScreenSharePanelParts["panelViews"] {
  return {
    Viewer: () => <ScreenShareViewer store={screenShare.store} />,
    Controls: () => (
      <ScreenShareControls
        store={screenShare.store}
        warning={button.warning}
        ui={ui}
        onPress={() => void button.press()}
      />
    ),
  };
}
