// The rooms feature: the room list, the voice connection of the active room,
// moderation, the room status poller and the room chat, wired to the controller.
import type { RoomId, RoomsSource, VoiceRoomSettings } from "../foundation/contracts";
import type { Feature, FeatureFactory } from "../foundation/features";
import type { KeyValueStore } from "../foundation/storage";
import { createStore, type Store } from "../foundation/store";
import { watchGameOverlay } from "../voice/gameOverlay";
import { playTone } from "../voice/tones";
import { VoiceRoomConnection, type VoiceRoomDeps } from "../voice/voiceRoomConnection";
import { VoiceSession } from "../voice/voiceSession";
import { Moderation } from "./moderation";
import { RoomChat } from "./roomChat";
import { RoomList, activeRoom } from "./roomList";
import { RoomStatusWatch, type StatusRequest } from "./roomStatusPoller";
import type { RoomsUiState } from "./roomsUi";
import { roomsViews } from "./views";

export interface RoomsFeature extends Feature, RoomsSource {
  slot: "rooms";
  roomList: RoomList;
  chat: RoomChat;
  moderation: Moderation;
  statusWatch: RoomStatusWatch;
  voice: VoiceSession;
  ui: Store<RoomsUiState>;
}

export const DEFAULT_AUDIO_SETTINGS: VoiceRoomSettings = { inputVolume: 100, outputVolume: 100 };

export interface RoomsFeatureOptions {
  storage?: KeyValueStore;
  /** Replaces parts of the voice connection's collaborators (tests). */
  voice?: Partial<VoiceRoomDeps>;
}

export const createRoomsFeature =
  (options: RoomsFeatureOptions = {}): FeatureFactory =>
  (ctx) => {
    const sessionState = () => ctx.session.state.get();
    const token = () => sessionState().token;
    const storage = options.storage ?? window.localStorage;
    const board = () => ctx.feature("board");
    const audioSettings = () => ctx.feature("settings")?.audioSettings;

    let chat: RoomChat | null = null;
    const roomList = new RoomList({
      token,
      session: () => ctx.session.lifetime(),
      guest: () => sessionState().guest,
      requestVoiceToken: (room) => ctx.api.livekit.token(token() ?? "", room),
      clearBans: (room) => ctx.api.livekit.clearBans(token() ?? "", room),
      emitVoiceRoomJoined: (room, count) => ctx.realtime.emitVoiceRoomJoined(room, count),
      emitVoiceRoomLeft: (room, count) => ctx.realtime.emitVoiceRoomLeft(room, count),
      showToast: ctx.showToast,
      setView: (view) => ctx.session.setView(view),
      onRoomDropped: (id) => chat?.dropRoom(id),
    });

    const voice = new VoiceSession((target) => {
      const roomId = target.roomId;
      const connection = new VoiceRoomConnection(
        target.roomName,
        target.token,
        {
          onLeave: () => roomList.leaveVoiceRoom(roomId),
          onParticipantsChange: (list) => roomList.voiceParticipantsChanged(roomId, list),
          onParticipantCountChange: (count) => roomList.voiceParticipantCountChanged(roomId, count),
          onDisconnecting: (name, remaining) => roomList.voiceDisconnecting(name, remaining),
          onKicked: () => roomList.handleKicked(),
          onMuteChange: (muted) => ctx.shared.set({ micMuted: muted }),
          onChatMessage: (message) => chat?.handleChatMessage(message),
          onParticipantJoin: () => ctx.sounds.play("join"),
          onParticipantLeave: () => ctx.sounds.play("leave"),
        },
        audioSettings()?.get() ?? DEFAULT_AUDIO_SETTINGS,
        {
          livekitUrl: ctx.endpoint.getLivekitUrl() ?? "",
          showToast: ctx.showToast,
          playTone: (frequency) => playTone(frequency),
          host: ctx.host,
          showMuteOverlay: (muted) => {
            if (ctx.host.inHost()) void ctx.host.invoke("show_mute_overlay", { muted }).catch(() => undefined);
          },
          ...options.voice,
        },
      );
      return connection;
    });

    chat = new RoomChat({
      activeRoomId: () => roomList.state.activeRoomId,
      voiceConnection: () => voice.connection,
      username: () => sessionState().user?.username ?? "",
      playMessageSound: () => ctx.sounds.play("message"),
      storage,
    });
    const roomChat = chat;

    const moderation = new Moderation({
      roomList,
      token,
      kick: (identity, room) => ctx.api.livekit.kick(token() ?? "", identity, room),
      mute: (identity, room) => ctx.api.livekit.mute(token() ?? "", identity, room),
      deleteGameRoom: (id) => ctx.api.gamerooms.close(token() ?? "", id),
      deleteLfgPost: (id) => ctx.api.lfg.close(token() ?? "", id),
      posts: () => board()?.posts() ?? [],
      removePost: (id) => board()?.removePost(id),
      showToast: ctx.showToast,
    });

    const fetchStatus = (request: StatusRequest) => {
      switch (request.kind) {
        case "gameRoom":
          return ctx.api.gamerooms.status(request.gameRoomId);
        case "byRoom":
          return ctx.api.gamerooms.statusByRoom(request.roomName);
        case "privateRoom":
          return ctx.api.gamerooms.privateRoomStatus(request.roomName);
      }
    };
    const statusWatch = new RoomStatusWatch({
      getStatus: fetchStatus,
      isConfigured: ctx.endpoint.isConfigured,
      appendSystemMessage: (roomId, message) => roomChat.appendSystemMessage(roomId, message),
      removeRoom: (roomId) => roomList.removeRoom(roomId, false),
      showToast: ctx.showToast,
    });

    // The header's microphone indicator follows the connection itself: up, or not.
    let unfollow: (() => void) | null = null;
    const syncInRoom = () => {
      const inRoom = voice.connection?.getState().connected ?? false;
      if (ctx.shared.get().hasActiveRoom !== inRoom) ctx.shared.set({ hasActiveRoom: inRoom });
    };
    const followConnection = (connection: VoiceRoomConnection | null) => {
      unfollow?.();
      unfollow = connection ? connection.subscribe(syncInRoom) : null;
      syncInRoom();
    };

    // The active room drives the voice connection and the poller.
    let shownRoomId: RoomId | null = null;
    const onRoomsChange = () => {
      const state = roomList.state;
      const room = activeRoom(state);
      voice.sync(room?.token ? { roomId: room.id, roomName: room.roomName, token: room.token } : null);
      statusWatch.setActiveRoom(room);
      if (state.activeRoomId !== shownRoomId) {
        shownRoomId = state.activeRoomId;
        roomChat.scrollToBottomSoon();
      }
    };
    const cleanups = [
      roomList.store.subscribe(onRoomsChange),
      statusWatch.store.subscribe((timer) =>
        ctx.shared.set({ roomTimerMs: timer.roomTimer, inactivityWarningShown: timer.warningShown }),
      ),
      voice.store.subscribe(({ connection }) => {
        ctx.shared.set(connection ? { voiceRoom: connection } : { voiceRoom: null, micMuted: false });
        followConnection(connection);
      }),
    ];
    const settings = audioSettings();
    if (settings) cleanups.push(settings.subscribe((next) => voice.connection?.updateSettings(next)));
    // Over a game: who speaks, and the muted badge when the player wants it.
    if (ctx.host.inHost()) cleanups.push(watchGameOverlay({ host: ctx.host, voice: voice.store, settings, window }));
    // A server that lost the connection (a reconnection, a restart) forgot where the player is: say it again.
    cleanups.push(
      ctx.realtime.onConnect(() => {
        const room = activeRoom(roomList.state);
        const state = voice.connection?.getState();
        if (room && state?.connected) ctx.realtime.emitVoiceRoomJoined(room.roomName, state.participants.length);
      }),
    );

    const ui = createStore<RoomsUiState>({
      sectionExpanded: true,
      joinDialogOpen: false,
      code: "",
      roomMenuOpen: false,
      contextMenu: null,
    });
    cleanups.push(
      ctx.dismissOnClick(() => {
        const { roomMenuOpen, contextMenu } = ui.get();
        if (roomMenuOpen || contextMenu) ui.set({ roomMenuOpen: false, contextMenu: null });
      }),
    );

    const feature: RoomsFeature = {
      slot: "rooms",
      roomList,
      chat: roomChat,
      moderation,
      statusWatch,
      voice,
      ui,
      boardRooms: roomList,
      joinMemberRoom: (memberId, memberName) => void roomList.joinVedeMemberRoom(memberId, memberName),
      openMemberMenu: (x, y, memberId, memberName) =>
        ui.set({ contextMenu: { x, y, target: { kind: "member", memberId, memberName } } }),
      realtime: {
        onRoomParticipantsUpdate: (occupancy) => roomList.handleRoomParticipantsUpdate(occupancy),
        onRoomUserDisconnected: (left) => roomList.handleRoomUserDisconnected(left),
      },
      onSignOut: () => {
        roomList.clear();
        roomChat.clear();
      },
      dispose: () => {
        cleanups.forEach((cleanup) => cleanup());
        unfollow?.();
        voice.sync(null);
        statusWatch.stop();
      },
    };
    feature.views = roomsViews({ roomList, chat: roomChat, moderation, voice, ui, ctx });
    return feature;
  };
