#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veriv::app {

// What screen sharing can show, as the engine lists it: screens and windows, each by its row in the engine's
// list of that kind.
struct CaptureSource {
    enum class Kind { screen, window };
    Kind kind;
    int row;
    std::string label;

    bool operator==(const CaptureSource&) const = default;
};

// The picker's entries: the screens, the one the main window is on (`window_screen`, a row of the engine's
// screens) first, then the windows in the engine's order. Screens are numbered as the engine lists them;
// a window is shown by its title.
std::vector<CaptureSource> capture_entries(int screen_count, const std::vector<std::string>& window_titles,
                                           std::optional<int> window_screen);

}  // namespace veriv::app
