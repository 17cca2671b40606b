#include "app/display_platform.h"

#include <algorithm>

namespace veriv::app {

namespace {

bool set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool needs_x11_platform(const SessionEnvironment& environment,
                        const std::vector<std::string_view>& arguments) {
    // Qt takes the platform from -platform (or --platform) before QT_QPA_PLATFORM.
    const bool chosen_by_argument = std::any_of(
        arguments.begin(), arguments.end(),
        [](std::string_view argument) { return argument == "-platform" || argument == "--platform"; });
    if (chosen_by_argument || set(environment.qt_qpa_platform)) {
        return false;
    }
    const bool wayland_session =
        (set(environment.xdg_session_type) && std::string_view(environment.xdg_session_type) == "wayland") ||
        set(environment.wayland_display);
    return wayland_session;
}

}  // namespace veriv::app
