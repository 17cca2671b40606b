// The room part's figures, kept by media server, listener, room size and state over the runs.
import type { MediaServerKind } from "../../client/e2e/voiceServers";

export interface RoomFigures {
  cpu: number[];
  pss: number[];
  /** The anonymous and shared-memory part of the PSS: what the program holds itself, whatever else maps its libraries. */
  ownPss: number[];
  audioThreads: number[];
  audioThreadCpu: number[];
  mediaCpu: number[];
  /** The sound server's CPU, which the program's output streams cost it. */
  soundCpu: number[];
  /** The page's audio contexts that rendered at the end of each window. */
  contexts: string[];
  /** Frames the page sent on its realtime channel, per second. */
  realtimeSent: number[];
  jitterMax: number[];
  /** Speakers heard above -40 dBFS RMS, of those who speak. */
  heard: string[];
  /** The quietest speaker at the listener, dBFS RMS. */
  quietestDb: number[];
}
export interface JoinFigures {
  /** The N-th player's click on "join" until the program shows N tiles. */
  click: number[];
  /**
   * The N-th player's own page showing the room (he is connected and publishes) until the program shows N
   * tiles: negative when the program shows him first.
   */
  connected: number[];
}

export const emptyFigures = (): RoomFigures => ({
  cpu: [],
  pss: [],
  ownPss: [],
  audioThreads: [],
  audioThreadCpu: [],
  mediaCpu: [],
  soundCpu: [],
  contexts: [],
  realtimeSent: [],
  jitterMax: [],
  heard: [],
  quietestDb: [],
});

/** Figures by media server, listener ("6.4", "6.4 floor"), N and state. */
export const key = (server: MediaServerKind, variant: string, n: number, mode?: string) =>
  [server, variant, n, mode].filter(Boolean).join("|");
export const roomFigures = new Map<string, RoomFigures>();
export const joinFigures = new Map<string, JoinFigures>();
