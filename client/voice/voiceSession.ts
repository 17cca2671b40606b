// Keeps exactly one voice room connection: the one of the active room. A new
// room id, room name or token ends the old connection before the new one starts.
import { createStore, type Store } from "../foundation/store";
import type { VoiceRoomConnection } from "./voiceRoomConnection";

export interface VoiceTarget {
  roomId: string;
  roomName: string;
  token: string;
}

export interface VoiceSessionState {
  connection: VoiceRoomConnection | null;
  roomId: string | null;
}

const keyOf = (target: VoiceTarget | null) =>
  target ? JSON.stringify([target.roomId, target.roomName, target.token]) : "";

export class VoiceSession {
  readonly store: Store<VoiceSessionState> = createStore<VoiceSessionState>({ connection: null, roomId: null });
  private key = "";

  constructor(private readonly connect: (target: VoiceTarget) => VoiceRoomConnection) {}

  get connection(): VoiceRoomConnection | null {
    return this.store.get().connection;
  }

  /** Call whenever the active room may have changed; a target of null ends the connection. */
  sync(target: VoiceTarget | null): void {
    const key = keyOf(target);
    if (key === this.key) return;
    this.key = key;
    const previous = this.connection;
    // The old view is gone before the new one appears, as a keyed view would be.
    this.store.set({ connection: null, roomId: null });
    previous?.destroy();
    if (!target) return;
    const connection = this.connect(target);
    this.store.set({ connection, roomId: target.roomId });
    connection.start();
  }
}
