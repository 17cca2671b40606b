// Mounting a piece of view in the body for the dialog and menu tests, opening it from its trigger.
import { render, type VNode } from "preact";
import { act } from "preact/test-utils";
import { afterEach } from "vitest";

const roots: HTMLElement[] = [];

/** Unmounts, after each test, whatever `openFromTrigger` mounted: their document listeners go too. */
export function unmountEachTest() {
  afterEach(() => {
    for (const root of roots.splice(0)) act(() => render(null, root));
    document.body.innerHTML = "";
  });
}

/** Renders `view` in the body, focuses its first button (the trigger) and clicks it. */
export function openFromTrigger(view: VNode) {
  const root = document.createElement("div");
  document.body.appendChild(root);
  roots.push(root);
  act(() => render(view, root));
  const trigger = root.querySelector("button")!;
  trigger.focus();
  act(() => trigger.click());
  return { root, trigger };
}

/** A key pressed on the focused element; answers the event to read `defaultPrevented`. */
export function pressKey(key: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  act(() => void (document.activeElement ?? document.body).dispatchEvent(event));
  return event;
}

export const focusedText = () => (document.activeElement as HTMLElement | null)?.textContent ?? null;
