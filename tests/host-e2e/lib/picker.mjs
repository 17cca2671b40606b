// The program's picker of what screen sharing shows (engines from Qt 6.8 on; older ones share the first
// screen without asking), answered as a player does: keys typed into it.
import { waitFor } from "./host.mjs";

export const pickerTitle = "Что показать";

/** Whether the program's engine asks what to share: Qt WebEngine 6.8 or later, told by its user agent. */
export async function enginePicks(host) {
  const agent = await host.evaluate("navigator.userAgent");
  const [, major, minor] = /QtWebEngine\/(\d+)\.(\d+)/.exec(agent) ?? [];
  return Number(major) > 6 || (Number(major) === 6 && Number(minor) >= 8);
}

/** The ids of the pickers shown, one a line; empty while none is. */
const shownPickers = async (display) =>
  (await display.xdotool("search", "--onlyvisible", "--name", `^${pickerTitle}$`).catch(() => "")).trim();

/** The picker's X window id, once it is shown. */
export async function pickerWindow(display, { timeout = 20000 } = {}) {
  return waitFor("the screen picker", () => shownPickers(display), { timeout });
}

/**
 * Waits for the picker, gives it the focus and types `keys` into it (xdotool key names: "Return" takes the
 * chosen entry, "Escape" cancels); `text` first, to choose the entry whose label starts with it.
 */
export async function answerPicker(display, { text, keys = ["Return"] } = {}) {
  const window = (await pickerWindow(display)).split("\n")[0];
  await display.focus(window);
  if (text) await display.xdotool("type", "--delay", "50", text);
  for (const key of keys) await display.xdotool("key", key);
}

/** Whether the picker is gone from the display. */
export async function pickerClosed(display) {
  return (await shownPickers(display)) === "";
}
