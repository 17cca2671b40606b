// The host's system-wide shortcuts for mute and deafen. Registrations and removals go to the host one
// after another, so a quick change of mode or key cannot reorder them; failures are ignored.
import type { Channel, Host } from "../foundation/host";
import { hotkeyToAccelerator } from "./accelerator";
import { isMouseHotkey } from "./hotkeyRules";

export type ShortcutAction = "mute" | "deafen";

export type WantedShortcuts = Record<ShortcutAction, string | null>;

/**
 * The microphone key toggles mute only with an open microphone (in push-to-talk mode the host's
 * listener watches it); the deafen key works in both modes; mouse buttons are never shortcuts.
 */
export function wantedShortcuts(voiceActivation: boolean, micHotkey: string, deafenHotkey: string): WantedShortcuts {
  const shortcut = (hotkey: string) => (hotkey && !isMouseHotkey(hotkey) ? hotkeyToAccelerator(hotkey) : null);
  return { mute: voiceActivation ? shortcut(micHotkey) : null, deafen: shortcut(deafenHotkey) };
}

interface Registration {
  accelerator: string;
  channel: Channel | null;
  /** Settles true once the host has taken it. */
  registered: Promise<boolean>;
}

interface ShortcutEvent {
  state?: string;
}

const ACTIONS: ShortcutAction[] = ["mute", "deafen"];

export class GlobalShortcuts {
  private readonly current: Record<ShortcutAction, Registration | null> = { mute: null, deafen: null };
  private queue: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly host: Host,
    private readonly actions: Record<ShortcutAction, () => void>,
  ) {}

  sync(wanted: WantedShortcuts): void {
    for (const action of ACTIONS) {
      const accelerator = wanted[action];
      if ((this.current[action]?.accelerator ?? null) === accelerator) continue;
      this.remove(action);
      if (accelerator) this.add(action, accelerator);
    }
  }

  dispose(): void {
    for (const action of ACTIONS) this.remove(action);
  }

  private enqueue<T>(step: () => Promise<T>, fallback: T): Promise<T> {
    const run = this.queue.then(step).catch(() => fallback);
    this.queue = run;
    return run;
  }

  private add(action: ShortcutAction, accelerator: string): void {
    if (!this.host.inHost()) {
      this.current[action] = { accelerator, channel: null, registered: Promise.resolve(false) };
      return;
    }
    const channel = this.host.channel<ShortcutEvent>((event) => {
      if (event?.state === "Pressed") this.actions[action]();
    });
    const registered = this.enqueue(async () => {
      await this.host.invoke("plugin:global-shortcut|register", { shortcuts: [accelerator], handler: channel.id });
      return true;
    }, false);
    this.current[action] = { accelerator, channel, registered };
  }

  private remove(action: ShortcutAction): void {
    const registration = this.current[action];
    if (!registration) return;
    this.current[action] = null;
    registration.channel?.close();
    // Only what the host took is given back: a refused duplicate must not remove the other's.
    this.enqueue(async () => {
      if (await registration.registered) {
        await this.host.invoke("plugin:global-shortcut|unregister", { shortcuts: [registration.accelerator] });
      }
    }, undefined);
  }
}
