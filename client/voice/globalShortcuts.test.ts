import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import { createHost } from "../foundation/host";
import { fakeBridge } from "../foundation/testing";
import { GlobalShortcuts, wantedShortcuts } from "./globalShortcuts";

describe("which shortcuts are wanted", () => {
  test.each([
    ["open microphone: the microphone key toggles mute", true, "`", "", { mute: "Backquote", deafen: null }],
    ["push-to-talk: the microphone key is no shortcut", false, "`", "", { mute: null, deafen: null }],
    ["the deafen key works in both modes", false, "F5", "Ctrl+Shift+D", { mute: null, deafen: "Ctrl+Shift+D" }],
    ["mouse buttons are never shortcuts", true, "Mouse4", "MOUSE5", { mute: null, deafen: null }],
    ["an empty microphone key is none", true, "", "й", { mute: null, deafen: "Q" }],
  ])("%s", (_title, voiceActivation, micHotkey, deafenHotkey, wanted) => {
    expect(wantedShortcuts(voiceActivation, micHotkey, deafenHotkey)).toEqual(wanted);
  });
});

describe("registering with the host", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(refuse: (shortcut: string) => boolean = () => false) {
    const taken = new Set<string>();
    const fake = fakeBridge({
      "plugin:global-shortcut|register": ({ shortcuts }) => {
        const [shortcut] = shortcuts as string[];
        if (refuse(shortcut) || taken.has(shortcut)) throw `shortcut "${shortcut}" is already registered`;
        taken.add(shortcut);
        return null;
      },
      "plugin:global-shortcut|unregister": ({ shortcuts }) => void taken.delete((shortcuts as string[])[0]),
    });
    const mute = vi.fn();
    const deafen = vi.fn();
    const shortcuts = new GlobalShortcuts(
      createHost(() => fake.bridge),
      { mute, deafen },
    );
    const shortcutOf = (args: Record<string, unknown>) => (args.shortcuts as string[])[0];
    const calls = () =>
      fake.calls.map(({ cmd, args }) => [cmd.replace("plugin:global-shortcut|", ""), shortcutOf(args)]);
    const fire = (shortcut: string, state: string) => {
      const call = [...fake.calls]
        .reverse()
        .find((c) => c.cmd.endsWith("|register") && shortcutOf(c.args) === shortcut);
      fake.callbacks.get(call!.args.handler as number)?.({ shortcut, id: 1, state });
    };
    return { shortcuts, calls, fire, mute, deafen, taken };
  }

  it("registers, follows mode and key changes, and answers Pressed only", async () => {
    const { shortcuts, calls, fire, mute, deafen, taken } = setup();
    shortcuts.sync({ mute: "Backquote", deafen: "F5" });
    await vi.runAllTimersAsync();
    fire("Backquote", "Pressed");
    fire("Backquote", "Released");
    fire("F5", "Pressed");
    expect([mute.mock.calls.length, deafen.mock.calls.length]).toEqual([1, 1]);

    shortcuts.sync({ mute: null, deafen: "F5" }); // push-to-talk
    shortcuts.sync({ mute: null, deafen: "F5" });
    shortcuts.sync({ mute: null, deafen: "F6" }); // a new deafen key
    await vi.runAllTimersAsync();
    expect(calls()).toEqual([
      ["register", "Backquote"],
      ["register", "F5"],
      ["unregister", "Backquote"],
      ["unregister", "F5"],
      ["register", "F6"],
    ]);
    expect([...taken]).toEqual(["F6"]);
    // A removed shortcut's handler is gone with it.
    fire("Backquote", "Pressed");
    expect(mute).toHaveBeenCalledTimes(1);

    shortcuts.dispose();
    await vi.runAllTimersAsync();
    expect([...taken]).toEqual([]);
  });

  it("a quick switch back and forth ends registered, in order", async () => {
    const { shortcuts, taken } = setup();
    shortcuts.sync({ mute: "Backquote", deafen: null });
    shortcuts.sync({ mute: null, deafen: null });
    shortcuts.sync({ mute: "Backquote", deafen: null });
    await vi.runAllTimersAsync();
    expect([...taken]).toEqual(["Backquote"]);
  });

  it("a refused registration is ignored and never unregistered (it may be the other's)", async () => {
    const { shortcuts, calls, taken } = setup();
    shortcuts.sync({ mute: "Backquote", deafen: "Backquote" });
    await vi.runAllTimersAsync();
    shortcuts.sync({ mute: "Backquote", deafen: null });
    await vi.runAllTimersAsync();
    expect(calls()).toEqual([
      ["register", "Backquote"],
      ["register", "Backquote"],
    ]);
    expect([...taken]).toEqual(["Backquote"]);
  });

  it("outside the host nothing is called and nothing fails", async () => {
    const mute = vi.fn();
    const shortcuts = new GlobalShortcuts(
      createHost(() => undefined),
      { mute, deafen: vi.fn() },
    );
    shortcuts.sync({ mute: "Backquote", deafen: "F5" });
    shortcuts.sync({ mute: null, deafen: null });
    shortcuts.dispose();
    await vi.runAllTimersAsync();
    expect(mute).not.toHaveBeenCalled();
  });
});
