#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veriv::app {

// What the environment says about the desktop session; null where a variable is unset.
struct SessionEnvironment {
    const char* qt_qpa_platform = nullptr;   // QT_QPA_PLATFORM
    const char* xdg_session_type = nullptr;  // XDG_SESSION_TYPE
    const char* wayland_display = nullptr;   // WAYLAND_DISPLAY
    const char* display = nullptr;           // DISPLAY
};

// Global push-to-talk and the overlay badge need X11, so a Wayland session runs the program through XWayland:
// true when the session is Wayland and the user chose no platform (QT_QPA_PLATFORM or -platform).
bool needs_x11_platform(const SessionEnvironment& environment,
                        const std::vector<std::string_view>& arguments);

// The X display Qt's xcb platform will open when xcb is the platform (chosen, or Qt's default on Linux): the
// -display argument, else DISPLAY, empty when neither names one. None when another platform is chosen.
std::optional<std::string> x11_display_to_open(const SessionEnvironment& environment,
                                               const std::vector<std::string_view>& arguments);

// Why start-up cannot go on when the X display `name` (empty: none named) cannot be opened.
std::string no_display_problem(std::string_view name);

// The line the host writes when it selects X11 on a Wayland session.
inline constexpr std::string_view kXWaylandNote =
    "[Platform] Wayland session: running through XWayland, which global push-to-talk and the overlay need";

}  // namespace veriv::app
