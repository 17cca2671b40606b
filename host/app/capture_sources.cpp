/*
 * Builds the list of screens and windows offered for sharing, with labels taken from the UI texts.
 * Rows stay zero-based indexes into the engine's lists, while the numbers shown start at 1. The
 * order of entries therefore differs from the row order once a screen is moved to the front.
 */
#include "app/capture_sources.h"

#include <string_view>

#include "text/ui_texts.h"

namespace veriv::app {

namespace {

// Replaces only the first {N}; a text without the mark is returned unchanged.
std::string numbered(std::string_view text, int number) {
    std::string result(text);
    const auto mark = result.find("{N}");
    return mark == std::string::npos ? result : result.replace(mark, 3, std::to_string(number));
}

bool is_blank(const std::string& title) {
    return title.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::vector<CaptureSource> capture_entries(int screen_count, const std::vector<std::string>& window_titles,
                                           std::optional<int> window_screen) {
    using Kind = CaptureSource::Kind;
    std::vector<CaptureSource> entries;
    // A missing or out-of-range row counts as unknown, and the screens then keep their plain
    // order. With 3 screens and window_screen 1, the rows come out as 1, 0, 2, numbered 2, 1, 3.
    const bool known = window_screen && *window_screen >= 0 && *window_screen < screen_count;
    if (known) {
        entries.push_back(
            {Kind::screen, *window_screen, numbered(text::kPickerWindowScreen, *window_screen + 1)});
    }
    for (int row = 0; row < screen_count; ++row) {
        if (!known || row != *window_screen) {
            entries.push_back({Kind::screen, row, numbered(text::kPickerScreen, row + 1)});
        }
    }
    for (int row = 0; row < static_cast<int>(window_titles.size()); ++row) {
        const auto& title = window_titles[static_cast<std::size_t>(row)];
        entries.push_back(
            {Kind::window, row, is_blank(title) ? std::string(text::kPickerUntitledWindow) : title});
    }
    return entries;
}

}  // namespace veriv::app
