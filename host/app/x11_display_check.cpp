/*
 * Finds out whether the X display Qt would use can be reached by opening a connection and closing
 * it again.
 */
#include <X11/Xlib.h>

#include "app/display_check.h"

namespace veriv::app {

std::optional<std::string> display_problem(const SessionEnvironment& environment,
                                           const std::vector<std::string_view>& arguments) {
    const auto name = x11_display_to_open(environment, arguments);
    if (!name) {
        return std::nullopt;
    }
    // With no display named there is nothing to try, so the problem is reported without a
    // connection attempt.
    if (name->empty()) {
        return no_display_problem(*name);
    }
    Display* display = XOpenDisplay(name->c_str());
    if (display == nullptr) {
        return no_display_problem(*name);
    }
    XCloseDisplay(display);
    return std::nullopt;
}

}  // namespace veriv::app
