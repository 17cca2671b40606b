/*
 * Fixes the start-up settings of the main window and the label of the overlay as compile-time
 * constants.
 */
#pragma once

#include <string_view>

namespace veriv::config {

// The one window created from configuration.
struct WindowConfig {
    std::string_view label;
    std::string_view document;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool centered;
    bool dark_theme;
    bool resizable;
    bool visible;
    bool focused;
    bool drag_drop;
};

// Designated initializers must follow the order of the fields, and an omitted field would become
// zero, false or empty. The label is also the key under which permission_set files the grants.
inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .document = "index.html",
    .title = "Velmora Vede Veriv",
    .width = 900,
    .height = 650,
    .min_width = 800,
    .min_height = 600,
    .centered = true,
    .dark_theme = true,
    .resizable = true,
    .visible = true,
    .focused = true,
    .drag_drop = true,
};

inline constexpr std::string_view kOverlayLabel = "mute-overlay";

}  // namespace veriv::config
