// Fakes for the unit tests: a fetch that answers by URL, a host bridge, and fake timers for each test.
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, vi } from "vitest";
import type { FetchLike } from "./api/http";
import type { Bridge } from "./host";

/** The VERSION file at the top of the tree, which the bundler builds into the client. */
export const VERSION_FILE = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), "../../VERSION"),
  "utf8",
).trim();

export interface FakeAnswer {
  status?: number;
  body?: unknown;
  /** Raw body text instead of JSON. */
  text?: string;
  /** Never answers (until aborted). */
  hang?: boolean;
  /** Sends the head and the start of the body, then nothing more (until aborted). */
  stallBody?: boolean;
  /** Answers only after this many milliseconds (of the test's timers). */
  delayMs?: number;
  /** Fails like a refused connection. */
  fail?: boolean;
}

export interface Sent {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

/** A fetch whose answers come from `route`; every request is recorded in `sent`. */
export function fakeFetch(route: (url: string, method: string, attempt: number) => FakeAnswer | undefined) {
  const sent: Sent[] = [];
  const fetchFn: FetchLike = (url, init) => {
    const headers = (init.headers ?? {}) as Record<string, string>;
    const body = typeof init.body === "string" ? JSON.parse(init.body) : undefined;
    sent.push({ method: init.method ?? "GET", url, headers, body });
    const attempt = sent.filter((s) => s.url === url && s.method === (init.method ?? "GET")).length;
    const answer = route(url, init.method ?? "GET", attempt) ?? { fail: true };
    const answered = new Promise<Response>((resolve, reject) => {
      init.signal?.addEventListener("abort", () =>
        reject(new DOMException("The operation was aborted.", "AbortError")),
      );
      if (answer.hang) return;
      if (answer.fail) return reject(new TypeError("Failed to fetch"));
      const text = answer.text ?? JSON.stringify(answer.body ?? {});
      if (!answer.stallBody) return resolve(new Response(text, { status: answer.status ?? 200 }));
      const stalled = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode(text.slice(0, 1)));
          init.signal?.addEventListener("abort", () =>
            controller.error(new DOMException("The operation was aborted.", "AbortError")),
          );
        },
      });
      resolve(new Response(stalled, { status: answer.status ?? 200 }));
    });
    if (!answer.delayMs) return answered;
    return new Promise<Response>((resolve) => setTimeout(() => resolve(answered), answer.delayMs));
  };
  return { fetch: fetchFn, sent };
}

/** A bridge whose commands are answered by `commands` (a throw becomes the rejection). */
export function fakeBridge(commands: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const bridge: Bridge = {
    label: "main",
    invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      const handler = commands[cmd];
      if (!handler) return Promise.reject("Command " + cmd + " not found");
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    callback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
  };
  return { bridge, calls, callbacks };
}

/** Every test of the file on fake timers with `console.log` quiet; afterwards mocks, timers and the body are restored. */
export function quietFakeTimersEachTest(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "log").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
    document.body.innerHTML = "";
  });
}
