// The rooms feature's views for the layout regions, each given the data and the callbacks it draws.
import type { ComponentType } from "preact";
import type { FeatureContext, Region } from "../foundation/features";
import type { ReadableStore, Store } from "../foundation/store";
import type { VoiceRoomConnection } from "../voice/voiceRoomConnection";
import type { VoiceRoomParts } from "../voice/VoiceRoomView";
import type { VoiceSession } from "../voice/voiceSession";
import { JoinByCodeDialog } from "./JoinByCodeDialog";
import type { Moderation } from "./moderation";
import type { RoomChat } from "./roomChat";
import type { RoomChatParts } from "./RoomChatView";
import { RoomContextMenu } from "./RoomContextMenu";
import type { RoomList } from "./roomList";
import { RoomPanel, type PanelVoice } from "./RoomPanel";
import type { RoomRecord } from "../foundation/contracts";
import { RoomSection } from "./RoomSection";
import type { RoomsUiState } from "./roomsUi";
import { TEXTS } from "./texts";

export interface RoomsViewSources {
  roomList: RoomList;
  chat: RoomChat;
  moderation: Moderation;
  voice: VoiceSession;
  ui: Store<RoomsUiState>;
  ctx: FeatureContext;
}

/** What the voice room view reads and calls of one connection. */
const voiceRoomParts = (connection: VoiceRoomConnection): VoiceRoomParts => ({
  state: { get: () => connection.getState(), subscribe: (listener) => connection.subscribe(listener) },
  toggleMute: () => connection.toggleMute(),
  toggleDeafen: () => connection.toggleDeafen(),
  unblockAudio: () => connection.unblockAudio(),
  leave: () => void connection.leave(),
});

/** The voice session as the room panel follows it; a connection's parts are made once, so its view keeps them. */
function panelVoice(voice: VoiceSession): ReadableStore<PanelVoice> {
  let connection: VoiceRoomConnection | null = null;
  let shown: PanelVoice = { roomId: null, voiceRoom: null };
  const get = () => {
    const state = voice.store.get();
    if (state.connection !== connection || state.roomId !== shown.roomId) {
      connection = state.connection;
      shown = { roomId: state.roomId, voiceRoom: connection && voiceRoomParts(connection) };
    }
    return shown;
  };
  return { get, subscribe: (listener) => voice.store.subscribe(() => listener(get())) };
}

export function roomsViews({
  roomList,
  chat,
  moderation,
  voice,
  ui,
  ctx,
}: RoomsViewSources): Partial<Record<Region, ComponentType>> {
  const openRoom = (room: RoomRecord | null | undefined) =>
    void (room ? roomList.openRoom(room.id) : roomList.joinMyRoom());
  const copyCode = (room: RoomRecord) => {
    const code = (room.roomCode ?? "").toUpperCase();
    navigator.clipboard.writeText(code).then(
      () => ctx.showToast(TEXTS.codeCopied(code), "success"),
      (error) => console.error("Error", error),
    );
  };
  const panelVoiceStore = panelVoice(voice);
  const chatParts: RoomChatParts = {
    store: chat.store,
    send: () => void chat.sendChatMessage(),
    toggleSound: () => chat.toggleChatSoundMuted(),
    type: (text) => chat.setInput(text),
    scrollArea: (element) => chat.setScrollArea(element),
  };
  return {
    sidebar: () => (
      <RoomSection
        rooms={roomList.store}
        ui={ui}
        session={ctx.session.state}
        actions={{
          openRoom,
          leaveRoom: (room) => roomList.leaveVoiceRoom(room.id),
          copyCode,
          createCustomRoom: () => void roomList.createCustomRoom(),
          openJoinDialog: () => ui.set({ joinDialogOpen: true }),
          toggleSection: () => ui.set({ sectionExpanded: !ui.get().sectionExpanded }),
          setRoomMenuOpen: (roomMenuOpen) => ui.set({ roomMenuOpen }),
          openContextMenu: (room, x, y) => ui.set({ contextMenu: { x, y, target: { kind: "room", roomId: room.id } } }),
        }}
      />
    ),
    room: () => (
      <RoomPanel
        rooms={roomList.store}
        shared={ctx.shared}
        session={ctx.session.state}
        voice={panelVoiceStore}
        chat={chatParts}
        playerVolumes={ctx.feature("settings")?.playerVolumes}
        screenShare={ctx.feature("screenshare")?.panelViews}
        onConnect={openRoom}
        onKick={(identity) => void moderation.kickUser(identity)}
        onMuteParticipant={(identity) => void moderation.muteParticipant(identity)}
      />
    ),
    overlay: () => (
      <>
        <JoinByCodeDialog
          ui={ui}
          onCode={(code) => ui.set({ code })}
          onJoin={(code) => void roomList.joinByCode(code)}
          onClose={() => ui.set({ joinDialogOpen: false, code: "" })}
        />
        <RoomContextMenu
          ui={ui}
          rooms={roomList.store}
          onJoinMember={(id, name) => void roomList.joinVedeMemberRoom(id, name)}
          onCloseGameRoom={(room) => void moderation.closeGameRoom(room, ctx.session.state.get().guest?.id ?? null)}
          onClosePrivateRoom={(room) => void moderation.closePrivateRoom(room)}
          onClose={() => ui.set({ contextMenu: null })}
        />
      </>
    ),
  };
}
