// What the tests' init scripts put on a page's window. Page functions run in the browser and cannot import,
// so they cast: `window as unknown as TestWindow` (the type is erased before the page sees the code).

/** A recorded host command (the command name and its arguments as the page sent them). */
export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

interface AxeNode {
  impact: string;
  target: unknown[];
  failureSummary: string;
  any?: Array<{ data?: { fgColor?: string; bgColor?: string } }>;
}

export interface TestWindow extends Window {
  /** Every toast text shown, in order. */
  __toasts: string[];
  /** Every window title the page asked the stand-in host for. */
  __titles: string[];
  __hostCalls: HostCall[];
  /** Plays a host event to the page's listeners. */
  __hostEmit(event: string): void;
  /** Every media element asked to play, in order (the listener suite's speakers tap). */
  __playing: HTMLMediaElement[];
  /** The RMS level an element's stream reaches the speakers at over `ms`. */
  __played(element: HTMLMediaElement, ms: number): Promise<number>;
  /** The RMS level an element's stream reaches the speakers at every 20 ms over `ms`, with Date.now(). */
  __levels(element: HTMLMediaElement, ms: number): Promise<Array<{ at: number; rms: number }>>;
  /** The power an element's stream reaches the speakers with below 1 kHz and from 4 to 12 kHz over `ms`. */
  __bands(element: HTMLMediaElement, ms: number): Promise<{ low: number; high: number }>;
  /** Every text the voice room's waiting view showed, in order (the fault suite). */
  __statuses: string[];
  /** Every microphone capture the page asked for: when (performance.now()) and the stream it got. */
  __captures: Array<{ at: number; stream: MediaStream }>;
  /** The RMS level of the remote voice every 20 ms since it began to play, with performance.now(). */
  __heard: Array<{ at: number; rms: number }>;
  /** Every session description the page handed its engine, with the connection it went to. */
  __remoteDescriptions: Array<{ connection: RTCPeerConnection; sdp: string }>;
  /** The sound tab's microphone check element, once found. */
  __check?: HTMLMediaElement;
  axe: {
    run(
      context: Document,
      options: { resultTypes: string[] },
    ): Promise<{ violations: Array<{ id: string; nodes: AxeNode[] }> }>;
  };
}
