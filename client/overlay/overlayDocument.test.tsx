import { beforeEach, describe, expect, test } from "vitest";
import { displayText } from "../foundation/displayText";
import { OVERLAY_LAYOUT } from "../foundation/overlayLayout";
import { installOverlay } from "./overlayDocument";

const container = () => document.querySelector(".overlay-container")!;
const status = () => document.querySelector(".mic-status")!;

/** The page's changes while `act` runs, as a MutationObserver sees them. */
function mutationsDuring(act: () => void): number {
  const observer = new MutationObserver(() => undefined);
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  act();
  const count = observer.takeRecords().length;
  observer.disconnect();
  return count;
}

describe("the badge document", () => {
  beforeEach(() => {
    const root = document.createElement("div");
    document.body.replaceChildren(root);
    installOverlay(window, root);
  });

  test("at rest: the container is not visible and the status holds no icon", () => {
    expect(container().classList.contains("visible")).toBe(false);
    expect(status().className).toBe("mic-status");
    expect(status().querySelector("svg")).toBeNull();
  });

  test.each([
    { muted: true, className: "mic-status muted", diagonal: true },
    { muted: false, className: "mic-status unmuted", diagonal: false },
  ])(
    "showOverlay($muted) draws $className with its microphone and shows the container",
    ({ muted, className, diagonal }) => {
      window.showOverlay(muted);
      expect(container().classList.contains("visible")).toBe(true);
      expect(status().className).toBe(className);
      const icon = status().querySelector("svg")!;
      expect(icon.getAttribute("width")).toBe("22");
      // The crossed-out microphone has the stroke from the top-left corner to the bottom-right one.
      expect([...icon.querySelectorAll("path")].some((path) => path.getAttribute("d")!.startsWith("M2 2l20 20"))).toBe(
        diagonal,
      );
    },
  );

  test("hideOverlay lets the container fade out and keeps the state drawn", () => {
    window.showOverlay(true);
    window.hideOverlay();
    expect(container().classList.contains("visible")).toBe(false);
    expect(status().className).toBe("mic-status muted");
  });

  test("a repeated request for the state drawn leaves the page as it is", () => {
    window.showOverlay(false);
    expect(mutationsDuring(() => window.showOverlay(false))).toBe(0);
    expect(mutationsDuring(() => window.showOverlay(true))).toBeGreaterThan(0);
  });

  test("the badge's diameter and fade come from the layout file the host's window reads", () => {
    const style = document.documentElement.style;
    expect(style.getPropertyValue("--overlay-badge-diameter")).toBe(`${OVERLAY_LAYOUT.badgeDiameter}px`);
    expect(style.getPropertyValue("--overlay-fade")).toBe(`${OVERLAY_LAYOUT.fadeMs}ms`);
  });

  test("showSpeakers draws each name as a stranger's name is drawn, in order, and answers one width per row", () => {
    const names = ["Аня", "<img src=x onerror=alert(1)>", "\u202eлиса", "Z\u0301\u0301\u0301\u0301\u0301\u0301"];
    const widths = JSON.parse(window.showSpeakers(names));
    const rows = [...document.querySelectorAll(".overlay-speaker")];
    expect(rows.map((row) => row.textContent)).toEqual(names.map((name) => displayText(name)));
    expect(rows.map((row) => row.textContent)).toEqual([
      "Аня",
      "<img src=x onerror=alert(1)>",
      "\uFFFDлиса",
      "Z\u0301\u0301\u0301\u0301",
    ]);
    expect(document.querySelector(".overlay-speakers img")).toBeNull();
    expect(rows.every((row) => row.querySelector(".overlay-speaker-name > bdi") !== null)).toBe(true);
    expect(widths).toHaveLength(names.length);
    expect(widths.every((width: unknown) => typeof width === "number")).toBe(true);
  });

  test.each([
    { title: "more names than rows", names: ["1", "2", "3", "4", "5", "6", "7"], drawn: ["1", "2", "3", "4", "5"] },
    { title: "no names", names: [], drawn: [] },
    { title: "not a list", names: "Аня" as unknown as string[], drawn: [] },
  ])("showSpeakers with $title draws $drawn.length rows", ({ names, drawn }) => {
    window.showSpeakers(["x"]);
    expect(JSON.parse(window.showSpeakers(names))).toHaveLength(drawn.length);
    expect([...document.querySelectorAll(".overlay-speaker")].map((row) => row.textContent)).toEqual(drawn);
    expect(document.querySelector(".overlay-speakers") === null).toBe(drawn.length === 0);
  });

  test("the names leave the badge as it is, and the same names again change nothing", () => {
    window.showOverlay(true);
    window.showSpeakers(["Аня"]);
    expect(status().className).toBe("mic-status muted");
    expect(container().classList.contains("visible")).toBe(true);
    expect(mutationsDuring(() => window.showSpeakers(["Аня"]))).toBe(0);
  });
});
