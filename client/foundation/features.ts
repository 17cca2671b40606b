/**
 * How a feature module (rooms, voice, board, members, settings) plugs into the application controller.
 *
 * A feature is a factory `(ctx: FeatureContext) => Feature`, listed in `client/shell/features.ts`. The
 * controller calls the factories once, in list order, after the discovery and session modules exist and
 * before the realtime channel is opened. A factory may read earlier features through `ctx.feature(slot)`.
 *
 * What a feature receives (FeatureContext): the HTTP API groups, the endpoint and `serverConfig`, the
 * session (state store with `user`, `guest`, `vede`, `token`, plus `setView`), the realtime channel
 * (occupancy emits and the shared socket handle), `showToast`, `confirm`, the notification sounds, the
 * host door, the controller's shared state store (online counts, microphone state, voice room handle,
 * room timer) and the outside-click dismissal of menus.
 *
 * What a feature gives back (Feature): handlers for realtime events (every feature's handler for an event
 * runs, in list order), hooks for sign-out and reconnection, and views for the layout regions. Views are
 * Preact components without props; they close over what their factory received.
 */
import type { ComponentType } from "preact";
import type { Api } from "./api";
import type { RealtimeHandlers } from "./api/realtimeEvents";
import type {
  AudioSettingsSource,
  BoardPosts,
  RoomsSource,
  ScreenSharePanelParts,
  SettingsDialogSource,
} from "./contracts";
import type { ServerConfigStore } from "./discovery";
import type { DismissOnClick } from "./dismissal";
import type { Endpoint } from "./endpoint";
import type { Host } from "./host";
import type { Realtime } from "./realtime";
import type { Session } from "./session";
import type { Sounds } from "./sounds";
import type { Store } from "./store";
import type { ShowToast } from "./toast";

/** The operations of the connected voice room, filled in by the voice room view. */
export interface VoiceRoomHandle {
  toggleMute(): void;
  toggleDeafen(): void;
  isMuted(): boolean;
  isDeafened(): boolean;
  /** Whether the message went out. */
  sendChatMessage(text: string): Promise<boolean>;
}

/** State several views share; the controller holds it, features read and patch it. */
export interface SharedState {
  onlineCount: number;
  vedeOnlineCount: number;
  /**
   * The player is in a voice room: a room is active and its connection is up. The header shows the
   * microphone indicator only then; a room listed, connecting or failed carries no microphone.
   */
  hasActiveRoom: boolean;
  /** The global microphone state reported by the voice room. */
  micMuted: boolean;
  voiceRoom: VoiceRoomHandle | null;
  roomTimerMs: number | null;
  inactivityWarningShown: boolean;
  /** The realtime channel is down: counts and presence are unknown until it is back. */
  channelLost: boolean;
}

export interface ConfirmOptions {
  title: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  danger?: boolean;
}

/** Layout regions a feature may fill. Several features may fill one region, drawn in list order. */
export type Region = "sidebar" | "room" | "board" | "overlay" | "settings";

export type FeatureSlot = "settings" | "rooms" | "board" | "members" | "screenshare";

/** Each slot's feature as the others see it: the contracts in ./contracts.ts. */
export interface FeatureMap {
  settings: Feature & AudioSettingsSource & SettingsDialogSource;
  rooms: Feature & RoomsSource;
  board: Feature & BoardPosts;
  members: Feature;
  screenshare: Feature & ScreenSharePanelParts;
}

export interface FeatureContext {
  api: Api;
  endpoint: Endpoint;
  serverConfig: ServerConfigStore;
  session: Session;
  realtime: Pick<Realtime, "emitVoiceRoomJoined" | "emitVoiceRoomLeft" | "getSocket" | "onSocketChange" | "onConnect">;
  showToast: ShowToast;
  confirm(options: ConfirmOptions): Promise<boolean>;
  sounds: Sounds;
  host: Host;
  shared: Store<SharedState>;
  /** How a menu closes on a click outside it (see ./dismissal.ts). */
  dismissOnClick: DismissOnClick;
  /** A feature created earlier in the list, as the others see it (see ./contracts.ts), or undefined. */
  feature<S extends FeatureSlot>(slot: S): FeatureMap[S] | undefined;
}

export interface Feature {
  slot: FeatureSlot;
  /** Handlers for incoming realtime events, each given the payload its reader checked. */
  realtime?: Partial<RealtimeHandlers>;
  /** After the realtime channel came back (the controller has shown its toast). */
  onReconnect?(): void;
  /** After the session signed out: empty what belongs to the signed-in player. */
  onSignOut?(): void;
  views?: Partial<Record<Region, ComponentType>>;
  dispose?(): void;
}

export type FeatureFactory = (ctx: FeatureContext) => Feature;
