// What of the overlay window is drawn: the badge's circle in the top-left square and one row per speaking
// player below it. The window is cut to exactly that, so without a compositor nothing around it shows black,
// and it is no larger than what it holds: the badge alone keeps the 56 × 56 window of the badge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/overlay_layout.h"

namespace veriv::overlay {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct OverlayShape {
    bool badge = true;
    // Each speaker's row as wide as the document drew it, top to bottom.
    std::vector<int> speakers;
    bool operator==(const OverlayShape&) const = default;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The circle's bounding box, centred in the badge's square.
Rect badge_circle();
// The speakers' rows, each a pill (its ends half circles), below the badge's square.
std::vector<Rect> speaker_rows(const OverlayShape& shape);
// The badge's square, grown to the rows below it.
WindowSize window_size(const OverlayShape& shape);

// The script that draws these names in the document (at most kMaxSpeakers of them); it answers the rows'
// widths. The names are players' own text: they reach the script as one JSON string literal each, in ASCII.
std::string speakers_script(const std::vector<std::string>& names);
// The document's answer to that script: a JSON array of `count` widths, each kept within a row's limits;
// nothing when it is not that.
std::optional<std::vector<int>> read_speaker_widths(std::string_view answer, std::size_t count);

}  // namespace veriv::overlay
