// The share button of the voice room's control bar: how it looks for the current state, and what a
// press does, including the warning that explains a refusal.
import { createStore, type Store } from "../foundation/store";
import type { Timers } from "../foundation/timers";
import type { ShowToast } from "../foundation/toast";
import type { ScreenShare, ScreenShareState, StartResult } from "./screenShare";
import { TEXTS } from "./texts";

export const WARNING_MS = 5000;

export interface ShareButtonView {
  className: string;
  hint: string | undefined;
  sharing: boolean;
}

export function shareButtonView(state: ScreenShareState, roomName: string | null): ShareButtonView {
  const othersShare = state.sharerInfo !== null && !state.isSharing;
  const classes = ["voice-btn", "screen"];
  if (state.isSharing) classes.push("active");
  if (othersShare) classes.push("disabled-hint");
  let hint: string | undefined;
  if (state.isSharing && state.sharingRoom !== roomName) hint = TEXTS.stopInOtherRoomHint;
  else if (othersShare) hint = TEXTS.sharesHint(state.sharerInfo!.sharerUsername);
  return { className: classes.join(" "), hint, sharing: state.isSharing };
}

/** The warning a start result deserves; cancelled, failed and no_room say nothing. */
export function warningFor(result: StartResult): string | null {
  if (result.success) return null;
  if (result.error === "already_sharing") return TEXTS.alreadySharingWarning(result.sharerUsername);
  if (result.error === "already_sharing_other_room") return TEXTS.otherRoomWarning;
  if (result.error === "offline") return TEXTS.offlineWarning;
  return null;
}

export class ShareButton {
  readonly warning: Store<{ text: string | null }> = createStore<{ text: string | null }>({ text: null });
  private warningTimer: unknown = null;

  constructor(
    private readonly screenShare: Pick<ScreenShare, "state" | "startScreenShare" | "stopScreenShare">,
    private readonly showToast: ShowToast,
    private readonly timers: Timers,
  ) {}

  async press(): Promise<void> {
    if (this.screenShare.state.isSharing) {
      this.screenShare.stopScreenShare();
      return;
    }
    this.setWarning(null);
    const text = warningFor(await this.screenShare.startScreenShare());
    if (text === null) return;
    this.showToast(text, "info");
    this.setWarning(text);
    this.warningTimer = this.timers.setTimeout(() => this.setWarning(null), WARNING_MS);
  }

  dispose(): void {
    this.setWarning(null);
  }

  private setWarning(text: string | null): void {
    if (this.warningTimer !== null) this.timers.clearTimeout(this.warningTimer);
    this.warningTimer = null;
    this.warning.set({ text });
  }
}
