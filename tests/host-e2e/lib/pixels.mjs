// Colours as the tests read them in a screenshot of the display (`display.screenshot`): [r, g, b].

/** "RRGGBB" as [r, g, b]. */
export const rgb = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));

/** Whether a pixel is within `tolerance` of a colour in each of its three values. */
export const near = (pixel, colour, tolerance = 40) =>
  pixel.every((value, i) => Math.abs(value - colour[i]) <= tolerance);

/** The muted badge's crossed-out microphone, as the overlay's style sheet draws it. */
export const mutedRed = rgb("ef4444");
