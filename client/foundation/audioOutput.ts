/**
 * The page's one output for the sound its audio graph makes: the notification cues, the toggle tones and the
 * players amplified above 100 %. It plays on the chosen output device. An engine that can route an audio
 * context (Chromium 110 and later) routes the context itself; an older one (Chromium 102, Qt WebEngine 6.4)
 * can route only media elements, so on a chosen device the graph's sound leaves through one element. Nothing
 * of it runs while nobody holds it: the context is suspended and the element has no stream, so neither keeps
 * an output stream rendering silence.
 */
export interface AudioOutput {
  /** The shared context, made on first use. */
  context(): AudioContext;
  /** Sends a node's sound to the output until the answered function takes it off again. */
  connect(node: AudioNode): () => void;
  /** Keeps the output sounding until released. */
  hold(): OutputHold;
  /** Plays on this device from now on; "" is the system default. */
  route(sinkId: string): void;
  /** Starts a held output again once the engine allows sound (the audio-blocked banner's button). */
  resume(): void;
  /** Seconds from now that a sound has to start at to be heard whole. */
  lead(): number;
}

export interface OutputHold {
  /** Settles once the output plays, or the engine refused to start it (true). */
  refused: Promise<boolean>;
  release(): void;
}

/** Where the graph's sound leaves the page. */
export type OutputPath = "context" | "element";

export interface EngineRouting {
  /** Audio contexts have `setSinkId` (Chromium 110 and later). */
  contextRoutes: boolean;
  /** Media elements have `setSinkId`. */
  elementRoutes: boolean;
}

/**
 * The context plays straight to the default device and to any device it can be routed to; only a chosen
 * device that the context cannot reach takes the detour through an element, which costs an output stream
 * and a few milliseconds more.
 */
export function outputPath(sinkId: string, engine: EngineRouting): OutputPath {
  return sinkId !== "" && !engine.contextRoutes && engine.elementRoutes ? "element" : "context";
}

/** Media elements, and audio contexts of newer engines, can pick their output device. */
interface SinkTarget {
  setSinkId?(sinkId: string): Promise<void>;
}

const canRoute = (target: object): boolean => typeof (target as SinkTarget).setSinkId === "function";

/** The device each target was last sent to, and when that switch settles: its own `sinkId` changes only then. */
const switches = new WeakMap<object, { sinkId: string; done: Promise<void> }>();

/**
 * Sends a target's sound to a device, unless it was sent there already; answers when the switch has settled.
 * A failed switch is logged and tried again by the next call.
 */
export function routeTo(
  target: object,
  sinkId: string,
  log: (...args: unknown[]) => void = console.error,
): Promise<void> {
  const sink = target as SinkTarget;
  const asked = switches.get(target);
  if (typeof sink.setSinkId !== "function") return Promise.resolve();
  if ((asked?.sinkId ?? "") === sinkId) return asked?.done ?? Promise.resolve();
  const done = sink.setSinkId(sinkId).catch((error: unknown) => {
    // The target stays where it was.
    if (switches.get(target)?.sinkId === sinkId) {
      if (asked) switches.set(target, asked);
      else switches.delete(target);
    }
    log("[VoiceRoom] Output device error:", error);
  });
  switches.set(target, { sinkId, done });
  return done;
}

/**
 * How long the output keeps playing after its last release. A sound's end is told when the context has
 * rendered it, while some of it is still on the way to the device: stopped at once, an older engine's element
 * dropped half or more of a 100 ms tone, and even a context that plays on the device itself lost a tenth
 * (measured on Chromium with PulseAudio). It also spares a burst of cues a start each.
 */
export const RELEASE_DELAY_MS = 500;

/**
 * An output that has just started drops what it renders before its stream to the device runs: with two
 * cores busy, the first 12-25 ms of a tone (measured on Chromium with PulseAudio, through the context and
 * through an older engine's element alike).
 */
export const START_LEAD_SECONDS = 0.1;

export interface AudioOutputDeps {
  makeContext?: () => AudioContext;
  /** The element of the detour; it is never part of the document. */
  makeElement?: () => HTMLAudioElement;
  log?: (...args: unknown[]) => void;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  /** Milliseconds, for how long the output has played. */
  now?: () => number;
}

const refusal = (start: Promise<unknown>): Promise<boolean> =>
  start.then(
    () => false,
    () => true,
  );

export function createAudioOutput(deps: AudioOutputDeps = {}): AudioOutput {
  const makeContext = deps.makeContext ?? (() => new AudioContext());
  const makeElement = deps.makeElement ?? (() => new Audio());
  const log = deps.log ?? console.error;
  const later = deps.setTimeout ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));
  const cancel = deps.clearTimeout ?? ((handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const now = deps.now ?? (() => performance.now());
  /** The stop after the last release, while it waits. */
  let stopping: unknown = null;
  /** When the output last started playing. */
  let playingSince = -Infinity;
  let context: AudioContext | null = null;
  let element: HTMLAudioElement | null = null;
  let detour: MediaStreamAudioDestinationNode | null = null;
  /** Where the inputs are connected now. */
  let target: AudioNode | null = null;
  const inputs = new Set<AudioNode>();
  let sinkId = "";
  let holds = 0;
  /** The output's start under way or done, while it is held: whether the engine refused it. */
  let started: Promise<boolean> | null = null;

  /** A new context runs at once, on the default device: it waits, suspended, until a hold starts it. */
  const theContext = () => {
    if (!context) {
      context = makeContext();
      void context.suspend().catch(() => undefined);
    }
    return context;
  };
  const theElement = () => (element ??= makeElement());
  // The element is made only when the context cannot be routed.
  const path = (): OutputPath =>
    outputPath(sinkId, {
      contextRoutes: canRoute(theContext()),
      get elementRoutes() {
        return canRoute(theElement());
      },
    });

  const unplug = (node: AudioNode, from: AudioNode) => {
    try {
      node.disconnect(from);
    } catch {
      // already taken off by its owner
    }
  };

  /**
   * The element plays the detour's stream while the output is held, and holds no stream otherwise. Chromium
   * sends an element's sound to its device only when the element has its source before the switch and keeps
   * it until the switch has settled: a player made meanwhile plays on the default device, whatever `sinkId`
   * says. So the source comes first, and playing waits for the switch.
   */
  const playElement = async (): Promise<boolean> => {
    const el = theElement();
    if (!detour) return false;
    if (el.srcObject !== detour.stream) el.srcObject = detour.stream;
    await routeTo(el, sinkId, log);
    if (started === null || el.srcObject !== detour.stream) return false;
    const refused = await refusal(el.play());
    if (!refused) playingSince = now();
    return refused;
  };
  const stopElement = () => {
    if (!element || element.srcObject === null) return;
    element.pause();
    element.srcObject = null;
  };

  /** Connects the inputs where the current device is reached, and sends that target to the device. */
  const place = (): OutputPath => {
    const ctx = theContext();
    const current = path();
    const wanted = current === "element" ? (detour ??= ctx.createMediaStreamDestination()) : ctx.destination;
    if (wanted !== target) {
      for (const node of inputs) {
        if (target) unplug(node, target);
        node.connect(wanted);
      }
      target = wanted;
    }
    if (current === "context") {
      stopElement();
      void routeTo(ctx, sinkId, log);
    }
    return current;
  };

  /**
   * The context runs once it has been sent to its device (Chromium plays a context on its old device until
   * the switch has settled); the element gets its source once the context runs, and not at all when the
   * engine refuses to start it.
   */
  const start = (): Promise<boolean> => {
    const ctx = theContext();
    const path = place();
    const routed = path === "context" ? routeTo(ctx, sinkId, log) : Promise.resolve();
    started = routed.then(async () => {
      if (await refusal(ctx.resume())) return true;
      if (path === "element") return playElement();
      playingSince = now();
      return false;
    });
    return started;
  };
  const stop = () => {
    started = null;
    void context?.suspend().catch(() => undefined);
    stopElement();
  };

  return {
    context: theContext,
    connect(node) {
      place();
      inputs.add(node);
      node.connect(target!);
      return () => {
        if (!inputs.delete(node)) return;
        if (target) unplug(node, target);
      };
    },
    hold() {
      holds += 1;
      if (stopping !== null) {
        cancel(stopping);
        stopping = null;
      }
      const refused = holds === 1 && !started ? start() : (started ?? Promise.resolve(false));
      let released = false;
      return {
        refused,
        release() {
          if (released) return;
          released = true;
          holds -= 1;
          if (holds > 0) return;
          stopping = later(() => {
            stopping = null;
            stop();
          }, RELEASE_DELAY_MS);
        },
      };
    },
    route(next) {
      if (next === sinkId) return;
      sinkId = next;
      if (!context) return;
      // A playing element switches with its source kept; a resting one when it plays again.
      if (place() === "element" && holds > 0) void playElement();
    },
    resume() {
      if (holds > 0) void start();
    },
    lead() {
      if (started === null) return 0;
      return Math.max(0, START_LEAD_SECONDS - (now() - playingSince) / 1000);
    },
  };
}

/** The output every sound of the page's graph shares. */
export const audioOutput = createAudioOutput();
