import { useEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren } from "preact";

export const FLOATING_TOOLTIP_DELAY_MS = 500;

/**
 * Attached tooltips need no component: give the element `data-tooltip="text"` and the style sheet
 * shows the box below it after the pointer has rested 0.5 s (or the keyboard focus, as long).
 *
 * Floating tooltip (sidebar): shown 500 ms after the pointer enters, 12 px right of and 16 px below
 * the entry position, fixed there until the pointer leaves. Keyboard focus shows it the same way, from
 * the middle of the focused element.
 */
export function FloatingTooltip({ text, children }: { text: string; children: ComponentChildren }) {
  const [shown, setShown] = useState<{ x: number; y: number } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  // A tooltip whose element goes away while its delay runs (a room left, a member gone) shows nothing.
  useEffect(() => clear, []);
  const showFrom = (x: number, y: number) => {
    const position = { x: x + 12, y: y + 16 };
    clear();
    timer.current = setTimeout(() => setShown(position), FLOATING_TOOLTIP_DELAY_MS);
  };
  const hide = () => {
    clear();
    setShown(null);
  };
  return (
    <div
      class="floating-tooltip-anchor"
      onMouseEnter={(event) => showFrom(event.clientX, event.clientY)}
      onMouseLeave={hide}
      onFocusIn={(event) => {
        if (!(event.target as Element).matches(":focus-visible")) return;
        const box = (event.target as Element).getBoundingClientRect();
        showFrom(box.left + box.width / 2, box.top + box.height / 2);
      }}
      onFocusOut={hide}
    >
      {children}
      {shown && (
        <div class="floating-tooltip" style={{ left: shown.x + "px", top: shown.y + "px" }}>
          {text}
        </div>
      )}
    </div>
  );
}
