// The volume of each player, remembered by nickname across runs: 0…200 % on top of the output volume.
// Only volumes other than 100 % are stored.
import type { PlayerVolumeMap } from "../foundation/contracts";
import type { KeyValueStore } from "../foundation/storage";
import { createStore, type Store } from "../foundation/store";
import { DEFAULT_VOLUME, MAX_VOLUME } from "./audioSettings";

export const PLAYER_VOLUMES_KEY = "playerVolumes";

export type { PlayerVolumeMap };

/** The nickname a participant's display name carries, before a bracketed note (" [ПК 5]"). */
export const nicknameOf = (name: string): string => name.split(" [")[0].trim();

export const clampVolume = (value: number): number =>
  Number.isFinite(value) ? Math.min(MAX_VOLUME, Math.max(0, Math.round(value))) : DEFAULT_VOLUME;

/** The stored map, keeping only well-formed entries; anything unreadable counts as empty. */
export function readPlayerVolumes(text: string | null): PlayerVolumeMap {
  let parsed: unknown;
  try {
    parsed = text === null ? {} : JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
  // Own entries only, even under a nickname such as "__proto__", which an assignment would not store.
  return Object.fromEntries(
    Object.entries(parsed)
      .filter(([nickname, value]) => nickname && typeof value === "number" && clampVolume(value) !== DEFAULT_VOLUME)
      .map(([nickname, value]) => [nickname, clampVolume(value as number)]),
  );
}

/**
 * A player's own volume. Nicknames are anyone's choice: only an own entry that holds a number counts, never
 * a member every object inherits ("constructor", "toString").
 */
export function volumeOf(volumes: PlayerVolumeMap, name: string): number {
  const nickname = nicknameOf(name);
  if (!Object.prototype.hasOwnProperty.call(volumes, nickname)) return DEFAULT_VOLUME;
  const volume: unknown = volumes[nickname];
  return typeof volume === "number" ? clampVolume(volume) : DEFAULT_VOLUME;
}

export class PlayerVolumes {
  readonly state: Store<{ volumes: PlayerVolumeMap }>;

  constructor(private readonly storage: KeyValueStore) {
    this.state = createStore({ volumes: readPlayerVolumes(storage.getItem(PLAYER_VOLUMES_KEY)) });
  }

  /** Sets a player's volume by display name; 100 % forgets it. */
  setVolume(name: string, value: number): void {
    const nickname = nicknameOf(name);
    if (!nickname) return;
    const volume = clampVolume(value);
    const { [nickname]: _previous, ...others } = this.state.get().volumes;
    const next: PlayerVolumeMap = volume === DEFAULT_VOLUME ? others : { ...others, [nickname]: volume };
    if (Object.keys(next).length) this.storage.setItem(PLAYER_VOLUMES_KEY, JSON.stringify(next));
    else this.storage.removeItem(PLAYER_VOLUMES_KEY);
    this.state.set({ volumes: next });
  }

  reset(name: string): void {
    this.setVolume(name, DEFAULT_VOLUME);
  }
}
