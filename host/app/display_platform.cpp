#include "app/display_platform.h"

#include <algorithm>
#include <iterator>

namespace veriv::app {

namespace {

bool set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// The value after Qt's option `name` (-name or --name), if given.
std::optional<std::string_view> option_value(const std::vector<std::string_view>& arguments,
                                             std::string_view name) {
    const auto found = std::find_if(arguments.begin(), arguments.end(), [name](std::string_view argument) {
        return argument.starts_with("-") && argument.substr(argument.starts_with("--") ? 2 : 1) == name;
    });
    if (found == arguments.end() || std::next(found) == arguments.end()) {
        return std::nullopt;
    }
    return *std::next(found);
}

// The first platform of a QT_QPA_PLATFORM-style value ("xcb", "wayland;xcb", "xcb:option=value").
std::string_view platform_name(std::string_view value) {
    return value.substr(0, value.find_first_of(";:"));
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

std::optional<std::string> x11_display_to_open(const SessionEnvironment& environment,
                                               const std::vector<std::string_view>& arguments) {
    // Qt takes -platform before QT_QPA_PLATFORM; with neither, xcb is its platform on Linux (and the one the
    // host selects on Wayland).
    const auto chosen = option_value(arguments, "platform");
    const std::string_view platform = chosen ? *chosen
                                      : set(environment.qt_qpa_platform)
                                          ? std::string_view(environment.qt_qpa_platform)
                                          : std::string_view("xcb");
    if (platform_name(platform) != "xcb") {
        return std::nullopt;
    }
    if (const auto display = option_value(arguments, "display")) {
        return std::string(*display);
    }
    return set(environment.display) ? std::string(environment.display) : std::string();
}

std::string no_display_problem(std::string_view name) {
    if (name.empty()) {
        return "no display: DISPLAY is not set, so there is no X display to show the windows on";
    }
    return "no display: the X display \"" + std::string(name) + "\" cannot be opened";
}

}  // namespace veriv::app
