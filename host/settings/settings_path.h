#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace veriv::settings {

inline constexpr std::string_view kSettingsFileName = "settings.conf";

// Joins path parts with `separator`, never doubling a separator a part already ends with.
std::string join_path(char separator, std::initializer_list<std::string_view> parts);

// The Windows rule, first match wins: LOCALAPPDATA + <id> + settings.conf; USERPROFILE + AppData + Veriv +
// <id> + settings.conf; the executable's folder + settings.conf; else none. Parts are joined with "\". A
// variable counts when it is set and valid UTF-8 (nullopt means unset).
struct WindowsEnvironment {
    std::optional<std::string> local_app_data;
    std::optional<std::string> user_profile;
    std::optional<std::string> executable_path;
};
std::optional<std::string> windows_settings_file_path(const WindowsEnvironment& environment,
                                                      std::string_view app_id);
// The running process's values (win32_environment.cpp).
WindowsEnvironment current_windows_environment();

// The same rule on Linux with "/": the configuration folder (xdg_folders.h: XDG_CONFIG_HOME, else
// HOME/.config)/<id>/settings.conf; the executable's folder/settings.conf.
struct LinuxEnvironment {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::optional<std::string> executable_path;
};
std::optional<std::string> linux_settings_file_path(const LinuxEnvironment& environment,
                                                    std::string_view app_id);

}  // namespace veriv::settings
