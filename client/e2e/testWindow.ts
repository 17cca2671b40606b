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
  axe: {
    run(
      context: Document,
      options: { resultTypes: string[] },
    ): Promise<{ violations: Array<{ id: string; nodes: AxeNode[] }> }>;
  };
}
