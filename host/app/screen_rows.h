#pragma once

#include <optional>
#include <string>

namespace veriv::app {

// The row of the screen that Qt names `screen_name` in the web engine's list of screens, which follows the
// platform's own order of monitors (X11: RandR's monitor list; Windows: the active display devices), or none
// when the platform does not list it.
std::optional<int> engine_screen_row(const std::string& screen_name);

}  // namespace veriv::app
