#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace veriv::app {

// The argument the login entry starts the program with.
inline constexpr std::string_view kMinimizedArgument = "--minimized";

// Whether the program was started by the login entry.
inline bool is_login_start(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kMinimizedArgument) != arguments.end();
}

// A start from the login entry goes straight to the tray. Without a notification area nothing could bring the
// window back, so it is shown as on any other start.
inline bool starts_hidden(bool login_start, bool tray_available) {
    return login_start && tray_available;
}

}  // namespace veriv::app
