// The overlay's sizes and timings, written once in host/overlay/overlay.json: CMake reads the same file for
// the overlay window (host/overlay/overlay_layout.h), so the document and its window agree by construction.
import layout from "../../host/overlay/overlay.json";

export const OVERLAY_LAYOUT: Readonly<typeof layout> = layout;
