// The received picture above the voice room: a panel with a header (hide, full screen) and the video,
// or a slim bar while collapsed.
import { useEffect, useRef, useState } from "preact/hooks";
import type { Store } from "../foundation/store";
import { useStore } from "../shell/ui/useStore";
import type { ScreenShareState } from "./screenShare";
import { TEXTS } from "./texts";
import "./screenshare.css";
import { Eye, EyeOff, Maximize, Minimize, Monitor } from "../shell/ui/icons";
import { inlineName } from "../foundation/displayText";

export function ScreenShareViewer({ store }: { store: Store<ScreenShareState> }) {
  const { remoteStream, sharerInfo } = useStore(store);
  // Unmounted when the stream ends, which also forgets the collapsed state.
  if (!remoteStream || !sharerInfo) return null;
  return <Viewer stream={remoteStream} sharerUsername={sharerInfo.sharerUsername} />;
}

function Viewer({ stream, sharerUsername }: { stream: MediaStream; sharerUsername: string }) {
  const title = inlineName(sharerUsername) + TEXTS.sharesScreen;
  const [collapsed, setCollapsed] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const video = useRef<HTMLVideoElement>(null);

  useEffect(() => {
    if (video.current) video.current.srcObject = stream;
  }, [stream]);
  useEffect(() => {
    const onChange = () => setFullscreen(panel.current !== null && document.fullscreenElement === panel.current);
    document.addEventListener("fullscreenchange", onChange);
    return () => document.removeEventListener("fullscreenchange", onChange);
  }, []);

  const leaveFullscreen = () => {
    if (document.fullscreenElement) void document.exitFullscreen().catch((error) => console.log("Error", error));
  };
  const toggleFullscreen = () => {
    if (fullscreen) leaveFullscreen();
    else void panel.current?.requestFullscreen().catch((error) => console.log("Error", error));
  };
  const hide = () => {
    leaveFullscreen();
    setCollapsed(true);
  };

  return (
    <>
      {collapsed && (
        <div class="screen-share-collapsed">
          <span title={title}>{title}</span>
          <button class="screen-share-show" onClick={() => setCollapsed(false)}>
            <Eye size={14} />
            {TEXTS.showLabel}
          </button>
        </div>
      )}
      <div
        ref={panel}
        class={fullscreen ? "screen-share-viewer fullscreen" : "screen-share-viewer"}
        style={collapsed ? { display: "none" } : undefined}
      >
        <div class="screen-share-header">
          <div class="screen-share-title">
            <Monitor size={14} />
            <span title={title}>{title}</span>
          </div>
          <div class="screen-share-actions">
            <button class="screen-share-hide" title={TEXTS.hideHint} onClick={hide}>
              <EyeOff size={14} />
            </button>
            <button
              class="screen-share-fullscreen"
              title={fullscreen ? TEXTS.exitFullscreenHint : TEXTS.fullscreenHint}
              onClick={toggleFullscreen}
            >
              {fullscreen ? <Minimize size={14} /> : <Maximize size={14} />}
            </button>
          </div>
        </div>
        <video ref={video} class="screen-share-video" autoPlay playsInline muted />
      </div>
    </>
  );
}
