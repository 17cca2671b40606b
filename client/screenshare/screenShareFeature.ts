// Screen sharing plugged into the application: it follows the rooms feature's active room and the
// realtime channel's handle, and gives the room panel its viewer and the voice bar its share button.
import { activeRoom, type ScreenSharePanelParts } from "../foundation/contracts";
import type { Feature, FeatureFactory } from "../foundation/features";
import { createStore, type Store } from "../foundation/store";
import { realTimers, type Timers } from "../foundation/timers";
import { DEFAULT_ICE_SERVERS, ScreenShare, type ScreenShareDeps, type SignalSocket } from "./screenShare";
import { presentUserIds } from "./presence";
import { shareViews } from "./views";
import { ShareButton } from "./shareButton";

/** Browser tests keep ICE on loopback by setting this before the page loads; the program never does. */
declare global {
  interface Window {
    __VELMORA_SCREEN_SHARE__?: { iceServers?: RTCIceServer[] };
  }
}

export interface ScreenShareFeature extends Feature, ScreenSharePanelParts {
  slot: "screenshare";
  screenShare: ScreenShare;
  button: ShareButton;
  /** The LiveKit name of the active, connected room the module follows. */
  ui: Store<{ roomName: string | null }>;
}

export interface ScreenShareFeatureOptions {
  /** The STUN entry; the public default unless a test or a deployment names another. */
  iceServers?: RTCIceServer[];
  getDisplayMedia?: ScreenShareDeps["getDisplayMedia"];
  createPeerConnection?: ScreenShareDeps["createPeerConnection"];
  timers?: Timers;
  win?: Pick<Window, "addEventListener" | "removeEventListener">;
  log?: ScreenShareDeps["log"];
}

export const createScreenShareFeature =
  (options: ScreenShareFeatureOptions = {}): FeatureFactory =>
  (ctx) => {
    const win = options.win ?? window;
    const rooms = ctx.feature("rooms");
    const screenShare = new ScreenShare({
      guestId: () => ctx.session.state.get().guest?.id ?? null,
      getDisplayMedia:
        options.getDisplayMedia ?? ((constraints) => navigator.mediaDevices.getDisplayMedia(constraints)),
      createPeerConnection: options.createPeerConnection ?? ((configuration) => new RTCPeerConnection(configuration)),
      iceServers: options.iceServers ?? window.__VELMORA_SCREEN_SHARE__?.iceServers ?? DEFAULT_ICE_SERVERS,
      log: options.log,
      timers: options.timers,
    });
    const button = new ShareButton(screenShare, ctx.showToast, options.timers ?? realTimers);
    const ui = createStore<{ roomName: string | null }>({ roomName: null });

    // Only a connected room counts: a parked entry's members no longer hear the room's announcements.
    const followRoom = () => {
      const state = rooms?.roomList.state;
      const room = state ? activeRoom(state) : null;
      const roomName = room?.token ? room.roomName : null;
      screenShare.setRoom(roomName);
      if (ui.get().roomName !== roomName) ui.set({ roomName });
      screenShare.setPresence(
        roomName,
        roomName !== null && state
          ? presentUserIds(state.participants, ctx.session.state.get().guest?.id ?? null)
          : null,
      );
      // A room left (or parked) takes the share in it along.
      const { sharingRoom } = screenShare.state;
      if (state && sharingRoom && !state.rooms.some((listed) => listed.roomName === sharingRoom && listed.token))
        screenShare.leftRoom(sharingRoom);
    };
    const attach = (socket: unknown) => screenShare.attach(socket as SignalSocket | null);
    // Runs before the realtime channel's own "pagehide" handler, which it registers later, closes it.
    const onUnload = () => screenShare.end();
    win.addEventListener("pagehide", onUnload);
    const cleanups = [
      rooms?.roomList.store.subscribe(followRoom),
      ctx.realtime.onSocketChange(attach),
      // Registered after the rooms feature's own: the room is reported before the share is announced in it.
      ctx.realtime.onConnect(() => screenShare.connected()),
      () => win.removeEventListener("pagehide", onUnload),
    ];
    followRoom();
    attach(ctx.realtime.getSocket());

    const feature: ScreenShareFeature = {
      slot: "screenshare",
      screenShare,
      button,
      ui,
      panelViews: shareViews(screenShare, button, ui),
      onSignOut: () => screenShare.end(),
      dispose: () => {
        cleanups.forEach((cleanup) => cleanup?.());
        button.dispose();
        screenShare.end();
        screenShare.attach(null);
      },
    };
    return feature;
  };
