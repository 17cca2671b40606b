import { useEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren } from "preact";

export const FLOATING_TOOLTIP_DELAY_MS = 500;

/**
 * Attached tooltips need no component: give the element `data-tooltip="text"` and the style sheet
 * shows the box below it after the pointer has rested 0.5 s.
 *
 * Floating tooltip (sidebar): shown 500 ms after the pointer enters, 12 px right of and 16 px below
 * the entry position, fixed there until the pointer leaves.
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
  return (
    <div
      class="floating-tooltip-anchor"
      onMouseEnter={(event) => {
        const position = { x: event.clientX + 12, y: event.clientY + 16 };
        clear();
        timer.current = setTimeout(() => setShown(position), FLOATING_TOOLTIP_DELAY_MS);
      }}
      onMouseLeave={() => {
        clear();
        setShown(null);
      }}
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
