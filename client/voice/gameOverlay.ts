// The in-game overlay: while the program's window is not in front (a game is), the host's overlay window
// shows who in the voice room speaks and, when the player asked for it in the sound tab, the muted badge for
// as long as his microphone is off. In front, the window shows both itself. The flash of each mute toggle is
// the microphone control's own (show_mute_overlay).
import type { ParticipantRecord, VoiceRoomSettings } from "../foundation/contracts";
import type { Host } from "../foundation/host";
import { OVERLAY_LAYOUT } from "../foundation/overlayLayout";
import type { ReadableStore } from "../foundation/store";
import { onWindowActivityChange, windowIsActive } from "../shell/ui/windowActivity";
import type { VoiceSessionState } from "./voiceSession";

/** What the overlay window holds, as the host's set_overlay_state takes it. */
export interface OverlayState {
  mutedBadge: boolean;
  speakers: string[];
}

/** What the overlay follows. */
export interface OverlayInputs {
  /** The voice room is connected. */
  connected: boolean;
  muted: boolean;
  participants: readonly ParticipantRecord[];
  showMutedBadge: boolean;
  /** The program's window is in front. */
  windowActive: boolean;
}

/**
 * Who speaks, as many as the overlay has rows: those shown keep their place, newcomers follow in the room's
 * order, so a name does not jump while others start and stop.
 */
export function speakingIdentities(shown: readonly string[], participants: readonly ParticipantRecord[]): string[] {
  const speaking = participants.filter((participant) => participant.isSpeaking).map(({ identity }) => identity);
  const kept = shown.filter((identity) => speaking.includes(identity));
  const added = speaking.filter((identity) => !kept.includes(identity));
  return [...kept, ...added].slice(0, OVERLAY_LAYOUT.speakers);
}

const sameState = (a: OverlayState, b: OverlayState) =>
  a.mutedBadge === b.mutedBadge &&
  a.speakers.length === b.speakers.length &&
  a.speakers.every((name, index) => name === b.speakers[index]);

/** Sends the overlay's state whenever it changes: once for all the changes of one task, never twice the same. */
export class GameOverlay {
  private shown: string[] = [];
  private sent: OverlayState = { mutedBadge: false, speakers: [] };
  private queued = false;
  private stopped = false;

  constructor(
    private readonly read: () => OverlayInputs,
    private readonly send: (state: OverlayState) => void,
  ) {}

  /** Something the overlay follows has changed. */
  update(): void {
    if (this.queued || this.stopped) return;
    this.queued = true;
    queueMicrotask(() => {
      this.queued = false;
      if (!this.stopped) this.follow();
    });
  }

  /** Takes everything away; nothing is sent afterwards. */
  stop(): void {
    this.stopped = true;
    if (this.sent.mutedBadge || this.sent.speakers.length > 0) this.send({ mutedBadge: false, speakers: [] });
  }

  private follow(): void {
    const inputs = this.read();
    const inGame = inputs.connected && !inputs.windowActive;
    this.shown = inGame ? speakingIdentities(this.shown, inputs.participants) : [];
    const names = new Map(inputs.participants.map((participant) => [participant.identity, participant.name]));
    const next: OverlayState = {
      mutedBadge: inGame && inputs.showMutedBadge && inputs.muted,
      speakers: this.shown.map((identity) => names.get(identity) ?? identity),
    };
    if (sameState(next, this.sent)) return;
    this.sent = next;
    this.send(next);
  }
}

export interface GameOverlayDeps {
  host: Host;
  /** The voice session's store: the connection of the active room. */
  voice: ReadableStore<VoiceSessionState>;
  /** The settings the voice room takes, with the sound tab's badge choice. */
  settings?: ReadableStore<VoiceRoomSettings>;
  window: Window;
}

/** Follows the voice room, the badge setting and the window's focus inside the host; answers a stop. */
export function watchGameOverlay({ host, voice, settings, window: win }: GameOverlayDeps): () => void {
  const overlay = new GameOverlay(
    () => {
      const state = voice.get().connection?.getState();
      return {
        connected: state?.connected ?? false,
        muted: state?.isMuted ?? false,
        participants: state?.participants ?? [],
        showMutedBadge: settings?.get().showMutedBadge ?? false,
        windowActive: windowIsActive(win),
      };
    },
    (state) => void host.invoke("set_overlay_state", { ...state }).catch(() => undefined),
  );
  const update = () => overlay.update();
  let unsubscribeRoom = () => {};
  const followRoom = () => {
    unsubscribeRoom();
    unsubscribeRoom = voice.get().connection?.subscribe(update) ?? (() => {});
    update();
  };
  const stops = [voice.subscribe(followRoom), onWindowActivityChange(win, update)];
  if (settings) stops.push(settings.subscribe(update));
  followRoom();
  return () => {
    stops.forEach((stop) => stop());
    unsubscribeRoom();
    overlay.stop();
  };
}
