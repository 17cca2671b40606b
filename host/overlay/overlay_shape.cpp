/*
 * Turns row widths into rectangles and a window size, and converts names and widths for the
 * exchange with the document. Names go out in a script, the answer to it is checked and becomes
 * widths, and those widths feed the row and size calculation. Nothing is kept between calls.
 */
#include "overlay/overlay_shape.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace veriv::overlay {
namespace {

// Speaker rows start at this inset too, so their left ends line up with the badge's circle.
constexpr int kInset = (kWindowSize - kBadgeDiameter) / 2;

}  // namespace

Rect badge_circle() {
    return {kInset, kInset, kBadgeDiameter, kBadgeDiameter};
}

std::vector<Rect> speaker_rows(const OverlayShape& shape) {
    std::vector<Rect> rows;
    int top = kWindowSize;
    for (const int width : shape.speakers) {
        rows.push_back({kInset, top, width, kSpeakerHeight});
        top += kSpeakerHeight + kSpeakerGap;
    }
    return rows;
}

WindowSize window_size(const OverlayShape& shape) {
    WindowSize size{kWindowSize, kWindowSize};
    for (const Rect& row : speaker_rows(shape)) {
        size.width = std::max(size.width, row.x + row.width);
        // Rows run top to bottom, so the last one sets the height, with no gap counted after it.
        size.height = row.y + row.height;
    }
    return size;
}

std::string speakers_script(const std::vector<std::string>& names) {
    const std::size_t count = std::min<std::size_t>(names.size(), kMaxSpeakers);
    const nlohmann::json list(
        std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count)));
    // ASCII only: nothing in a name can end the literal, the line or the script; bad UTF-8 becomes U+FFFD.
    return "window.showSpeakers(" + list.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
}

std::optional<std::vector<int>> read_speaker_widths(std::string_view answer, std::size_t count) {
    const auto value = nlohmann::json::parse(answer, nullptr, false);
    // Text that does not parse gives a discarded value, which is not an array either.
    if (!value.is_array() || value.size() != count) {
        return std::nullopt;
    }
    std::vector<int> widths;
    for (const auto& width : value) {
        if (!width.is_number() || !std::isfinite(width.get<double>())) {
            return std::nullopt;
        }
        // Rounding up keeps the last part of a pixel: 60.2 becomes 61. Clamping before the cast
        // keeps the value within int.
        const double clamped =
            std::clamp(std::ceil(width.get<double>()), double{kSpeakerHeight}, double{kSpeakerMaxWidth});
        widths.push_back(static_cast<int>(clamped));
    }
    return widths;
}

}  // namespace veriv::overlay
