// Remote audio elements and their output levels. The maps are process-wide:
// only one voice room view exists at a time, and a new view sweeps up whatever
// an old one may have left.
import { routeTo, type AudioOutput, type OutputHold } from "../foundation/audioOutput";
import { volumeOf, type PlayerVolumeMap } from "./playerVolumes";

/** The part of a LiveKit remote track this module uses. */
export interface AttachableTrack {
  attach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element?: HTMLMediaElement): unknown;
}

export interface OutputLevels {
  /** Percent, 0…200. */
  outputVolume: number;
  deafened: boolean;
  /** The chosen output device; "" plays on the system default. */
  sinkId: string;
  /** Each player's own volume on top of the output volume, by nickname. */
  playerVolumes: PlayerVolumeMap;
}

/** A participant's level as a gain: the output volume times the player's own volume. */
const playerLevel = (levels: OutputLevels, name: string): number =>
  (levels.outputVolume / 100) * (volumeOf(levels.playerVolumes, name) / 100);

/** The level to play at: 0 while deafened. */
export function gainStageValue(levels: OutputLevels, name: string): number {
  return levels.deafened ? 0 : playerLevel(levels, name);
}

/** Volume of an element that plays without a gain stage: an element cannot play louder than 1. */
export function plainElementVolume(levels: OutputLevels, name: string): number {
  return Math.min(1, gainStageValue(levels, name));
}

/** A participant whose element plays: the display name, and the own volume the element last got. */
interface Player {
  name: string;
  volume: number | null;
  /** The player's microphone is muted. */
  muted: boolean;
  track: AttachableTrack;
}

/**
 * Silence costs nothing: the element of a muted player, and every element while deafened, rests without
 * its track, so the engine neither decodes that sound nor keeps an output stream running for it (about
 * 1.5 % of a core in a room of silent players). Pausing the element is not enough: its output stream keeps
 * running. A resting element is detached from the LiveKit track too, so that the client's own start of
 * playback does not wait for an element without a source.
 */
const rests = (muted: boolean, levels: OutputLevels) => muted || levels.deafened;

/** What a gain stage holds besides its gain: the graph's source, its place on the output, and its hold. */
interface Stage {
  source: AudioNode;
  unplug: () => void;
  /** Held while the player's element plays; a resting player's stage lets the output rest. */
  hold: OutputHold | null;
}

const anyRefused = (plays: Promise<boolean>[]): Promise<boolean> =>
  Promise.all(plays).then((refused) => refused.includes(true));

export class RemoteAudioElements {
  readonly elements = new Map<string, HTMLMediaElement>();
  readonly gainStages = new Map<string, GainNode>();
  private readonly stages = new Map<string, Stage>();
  /** Participants whose element rests. */
  private readonly resting = new Set<string>();

  private readonly players = new Map<string, Player>();
  private output: AudioOutput | null = null;
  private levels: OutputLevels | null = null;

  /**
   * Plays a subscribed track in a fresh element "audio-{identity}", or keeps it resting while the player's
   * microphone is muted. Amplifies through the page's audio output when the participant's level is above
   * 100 %. Answers whether playing was refused.
   */
  attach(
    identity: string,
    name: string,
    track: AttachableTrack,
    levels: OutputLevels,
    output: AudioOutput,
    doc: Document = document,
    muted = false,
  ): Promise<boolean> {
    this.remove(identity);
    const element = doc.createElement("audio");
    element.id = `audio-${identity}`;
    element.autoplay = true;
    this.players.set(identity, { name, volume: null, muted, track });
    this.output = output;
    this.levels = levels;
    this.elements.set(identity, element);
    this.resting.add(identity);
    doc.body.appendChild(element);
    return this.rest(identity, rests(muted, levels));
  }

  /** A player's microphone was muted or opened: the element rests or plays again. Answers a refused play. */
  setMuted(identity: string, muted: boolean): Promise<boolean> {
    const player = this.players.get(identity);
    if (!player || !this.levels) return Promise.resolve(false);
    player.muted = muted;
    return this.rest(identity, rests(muted, this.levels));
  }

  private rest(identity: string, resting: boolean): Promise<boolean> {
    const player = this.players.get(identity);
    const element = this.elements.get(identity);
    if (!player || !element || !this.levels || resting === this.resting.has(identity)) return Promise.resolve(false);
    if (resting) {
      this.resting.add(identity);
      this.releaseStage(identity);
      player.track.detach(element);
      return Promise.resolve(false);
    }
    this.resting.delete(identity);
    player.track.attach(element);
    this.feedStage(identity, element);
    const held = this.applyLevel(identity, element, this.levels);
    const played = element.play().then(
      () => false,
      () => true,
    );
    return anyRefused([held, played]);
  }

  /** A gain stage hears the stream the element plays now: attaching again gives the element a new one. */
  private feedStage(identity: string, element: HTMLMediaElement): void {
    const gain = this.gainStages.get(identity);
    const stage = this.stages.get(identity);
    if (!gain || !stage || !this.output || !(element.srcObject instanceof MediaStream)) return;
    stage.source.disconnect();
    stage.source = this.output.context().createMediaStreamSource(element.srcObject);
    stage.source.connect(gain);
  }

  /**
   * An element plays through a gain stage when it starts louder than 100 %, or when a change of the
   * player's own volume takes it there. The output volume alone does not move an element that is playing.
   * Answers whether the output refused to start for the stage.
   */
  private applyLevel(identity: string, element: HTMLMediaElement, levels: OutputLevels): Promise<boolean> {
    const player = this.players.get(identity);
    // A resting element gets its levels when it plays again.
    if (!player || this.resting.has(identity)) return Promise.resolve(false);
    const { name } = player;
    const ownVolume = volumeOf(levels.playerVolumes, name);
    const ownVolumeChanged = player.volume !== ownVolume;
    player.volume = ownVolume;
    let gain = this.gainStages.get(identity);
    if (!gain && this.output && ownVolumeChanged && playerLevel(levels, name) > 1) {
      try {
        const context = this.output.context();
        // The element's stream, not the element: Chromium gives a graph only silence from an element that
        // plays a remote WebRTC stream, and lets the stream into a graph only while an element plays it.
        // The element keeps playing, muted, so the room's sound is heard once.
        const source = context.createMediaStreamSource(element.srcObject as MediaStream);
        gain = context.createGain();
        source.connect(gain);
        this.gainStages.set(identity, gain);
        this.stages.set(identity, { source, unplug: this.output.connect(gain), hold: null });
      } catch {
        gain = undefined;
      }
    }
    if (!gain) {
      element.volume = plainElementVolume(levels, name);
      // Chromium plays an element on its old device until a switch has settled: silent until then.
      element.muted = true;
      void routeTo(element, levels.sinkId).then(() => {
        if (this.elements.get(identity) === element && !this.gainStages.has(identity)) element.muted = false;
      });
      return Promise.resolve(false);
    }
    // The LiveKit client unmutes an element it attaches to.
    element.muted = true;
    gain.gain.value = gainStageValue(levels, name);
    const stage = this.stages.get(identity);
    if (!stage || stage.hold || !this.output) return Promise.resolve(false);
    stage.hold = this.output.hold();
    return stage.hold.refused;
  }

  private releaseStage(identity: string): void {
    const stage = this.stages.get(identity);
    stage?.hold?.release();
    if (stage) stage.hold = null;
  }

  remove(identity: string, track?: AttachableTrack): void {
    this.players.delete(identity);
    const element = this.elements.get(identity);
    if (element) {
      track?.detach(element);
      dropElement(element);
      this.elements.delete(identity);
    }
    const stage = this.stages.get(identity);
    if (stage) {
      stage.hold?.release();
      stage.unplug();
      stage.source.disconnect();
      this.stages.delete(identity);
    }
    this.gainStages.get(identity)?.disconnect();
    this.gainStages.delete(identity);
    this.resting.delete(identity);
  }

  /** Removes every element of the maps, then every stray "audio-" element of the document. */
  removeAll(doc: Document = document): void {
    for (const identity of [...this.elements.keys()]) this.remove(identity);
    this.output = null;
    this.levels = null;
    doc.querySelectorAll<HTMLMediaElement>('[id^="audio-"]').forEach(dropElement);
  }

  /** New levels for every element; deafening rests them all. Answers whether a play was refused. */
  applyLevels(levels: OutputLevels): Promise<boolean> {
    this.levels = levels;
    const plays: Promise<boolean>[] = [];
    for (const [identity, element] of this.elements) {
      plays.push(this.applyLevel(identity, element, levels));
      plays.push(this.rest(identity, rests(this.players.get(identity)?.muted ?? false, levels)));
    }
    return anyRefused(plays);
  }
}

function dropElement(element: HTMLMediaElement): void {
  element.pause();
  element.srcObject = null;
  element.remove();
}

export const remoteAudio = new RemoteAudioElements();
