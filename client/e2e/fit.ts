// What "fits its window" means for one screen state, measured in the page: no element sticks out of its
// box sideways (a text cut with an ellipsis counts only when it carries its whole text as a hover hint),
// and every visible control lies inside the window, or inside a region that scrolls to it.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import type { TestWindow } from "./testWindow";

/** Runs in the page; answers one line per fault. Self-contained: it is sent to the page as source. */
export function fitProblems(): string[] {
  const problems: string[] = [];
  // Hidden hint boxes of the attached tooltips reach past their elements; they are not what is measured.
  // A constructed style sheet: the document's content security policy refuses style elements.
  const quiet = new CSSStyleSheet();
  quiet.replaceSync("[data-tooltip]::after { display: none !important; }");
  const sheets = document.adoptedStyleSheets;
  document.adoptedStyleSheets = [...sheets, quiet];
  const viewport = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  const describe = (element: Element) => {
    const classes = element.getAttribute("class");
    const text = (element.textContent ?? "").trim().slice(0, 40);
    return `<${element.tagName.toLowerCase()}${classes ? "." + classes.split(/\s+/).join(".") : ""}> "${text}"`;
  };
  const shown = (element: Element) => {
    if (element.getClientRects().length === 0) return false;
    return getComputedStyle(element).visibility !== "hidden";
  };
  const SLACK = 0.5;
  // A menu or list that drops out of its anchor is meant to; its own controls are measured below.
  const placedOut = (element: Element, within: Element) => {
    for (let node: Element | null = element; node && node !== within; node = node.parentElement) {
      const position = getComputedStyle(node).position;
      if (position === "absolute" || position === "fixed") return true;
    }
    return false;
  };
  const onlyPopupsStickOut = (element: HTMLElement) => {
    const box = element.getBoundingClientRect();
    return [...element.querySelectorAll("*")].every((inner) => {
      const innerBox = inner.getBoundingClientRect();
      const sticksOut = innerBox.width > 0 && (innerBox.right > box.right + 1 || innerBox.left < box.left - 1);
      return !sticksOut || placedOut(inner, element);
    });
  };

  // Sideways overflow: content wider than its box.
  const FIELDS = new Set(["INPUT", "SELECT", "TEXTAREA", "VIDEO"]);
  for (const element of document.querySelectorAll<HTMLElement>("#app *")) {
    if (!(element instanceof HTMLElement) || FIELDS.has(element.tagName) || !shown(element)) continue;
    // A box of one pixel or none is no place for text (those read only by screen readers are such).
    if (element.clientWidth <= 1 || element.scrollWidth <= element.clientWidth + 1) continue;
    const style = getComputedStyle(element);
    const cut = style.textOverflow === "ellipsis" && style.overflowX === "hidden";
    if (!cut) {
      if (style.overflowX === "visible" && onlyPopupsStickOut(element)) continue;
      problems.push(`overflows sideways by ${element.scrollWidth - element.clientWidth}px: ${describe(element)}`);
      continue;
    }
    const fullText = (element.textContent ?? "").trim();
    const hint = element.closest("[title]")?.getAttribute("title") ?? "";
    if (!hint.includes(fullText)) problems.push(`cut without a hover hint of its whole text: ${describe(element)}`);
  }

  // Controls: inside the window and every clipping box, except along an axis that a box scrolls.
  const CONTROLS = "button, input, select, textarea, a[href], [tabindex]:not([tabindex='-1'])";
  for (const control of document.querySelectorAll<HTMLElement>(CONTROLS)) {
    if (!shown(control)) continue;
    const box = control.getBoundingClientRect();
    let scrollsX = false;
    let scrollsY = false;
    const outside = (clip: { left: number; top: number; right: number; bottom: number }, what: string) => {
      if (!scrollsX && (box.left < clip.left - SLACK || box.right > clip.right + SLACK))
        return `sideways outside ${what}`;
      if (!scrollsY && (box.top < clip.top - SLACK || box.bottom > clip.bottom + SLACK)) return `outside ${what}`;
      return null;
    };
    let fault: string | null = null;
    let position = getComputedStyle(control).position;
    // The box that an absolutely placed element is laid out in; boxes below it do not clip it.
    let containing: Element | null = position === "absolute" ? control.offsetParent : null;
    for (
      let ancestor = control.parentElement;
      ancestor && !fault && position !== "fixed";
      ancestor = ancestor.parentElement
    ) {
      const style = getComputedStyle(ancestor);
      if (containing && ancestor !== containing && containing.contains(ancestor)) continue;
      if (ancestor === containing) containing = null;
      if (style.overflowX !== "visible" || style.overflowY !== "visible") {
        scrollsX ||= style.overflowX === "auto" || style.overflowX === "scroll";
        scrollsY ||= style.overflowY === "auto" || style.overflowY === "scroll";
        fault = outside(ancestor.getBoundingClientRect(), describe(ancestor));
      }
      if (style.position === "fixed") position = "fixed";
      if (style.position === "absolute" && !containing) containing = (ancestor as HTMLElement).offsetParent;
    }
    fault ??= outside(viewport, "the window");
    if (fault) problems.push(`control ${fault}: ${describe(control)}`);
  }
  document.adoptedStyleSheets = sheets;
  return problems;
}

const require = createRequire(import.meta.url);
const AXE_SOURCE = require.resolve("axe-core/axe.min.js");

export interface AxeFinding {
  rule: string;
  impact: string;
  targets: string[];
  summary: string;
  data: { fgColor?: string; bgColor?: string } | null;
}

/**
 * Text colours the design fixes (palette, status and badge colours, and the club name, which pulses
 * between the accent and white): contrast findings on them are the design's, not a fault of a view.
 */
const DESIGN_TEXT_COLOURS = new Set([
  ...["#6d6f78", "#23a559", "#ed4245", "#ffffff", "#446cf2"], // palette: muted, green, red, white, accent
  ...["#10b981", "#6366f1", "#9ca3af"], // the posts' visibility badges
  "#53555c", // the muted colour in a dimmed sidebar item
]);
// The club name, or the isolated name inside it.
const PULSING = /\.logo-club-name( > bdi)?$/;

export const isDesignContrast = (finding: AxeFinding) =>
  finding.rule === "color-contrast" &&
  (DESIGN_TEXT_COLOURS.has(String(finding.data?.fgColor)) || finding.targets.some((target) => PULSING.test(target)));

/** The serious and critical findings of an axe-core scan of the whole page. */
export async function axeFindings(page: Page): Promise<AxeFinding[]> {
  // Evaluated rather than added as a script element: the document's content security policy refuses inline
  // scripts.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(readFileSync(AXE_SOURCE, "utf8"));
  return page.evaluate(async () => {
    const axe = (window as unknown as TestWindow).axe;
    const result = await axe.run(document, { resultTypes: ["violations"] });
    return result.violations.flatMap((violation) =>
      violation.nodes
        .filter((node) => node.impact === "serious" || node.impact === "critical")
        .map((node) => ({
          rule: violation.id,
          impact: node.impact,
          targets: node.target.map(String),
          summary: node.failureSummary,
          data: node.any?.[0]?.data ?? null,
        })),
    );
  });
}
