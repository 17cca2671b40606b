/*
 * Works out where the settings file lies from values handed in; it reads no environment and does
 * not look at the disk, so the folder named may not exist yet. Both rules go through their sources
 * in order and return at the first one that yields a path. The executable's folder comes last and
 * takes no app id below it.
 */
#include "settings/settings_path.h"

#include "settings/xdg_folders.h"
#include "text/utf8.h"

namespace veriv::settings {

namespace {

// With '\\' a "/" counts as a separator too. "C:\Games\a.exe" has its last separator at 8 and
// gives "C:\Games"; "C:\a.exe" has it at 2 and gives "C:\", since a bare "C:" would mean the
// drive's current folder.
std::optional<std::string> parent_folder(const std::string& path, char separator) {
    const auto at = path.find_last_of(separator == '\\' ? std::string_view("\\/") : std::string_view("/"));
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The root folder keeps its separator ("/" or "C:\").
    return path.substr(0, at == 0 || (at == 2 && path[1] == ':') ? at + 1 : at);
}

bool usable(const std::optional<std::string>& value) {
    return value && text::is_valid_utf8(*value);
}

}  // namespace

std::string join_path(char separator, std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) {
        // Nothing goes before the first part. An empty last part would leave a trailing separator.
        if (!out.empty() && out.back() != separator) {
            out += separator;
        }
        out += part;
    }
    return out;
}

std::optional<std::string> windows_settings_file_path(const WindowsEnvironment& environment,
                                                      std::string_view app_id) {
    if (usable(environment.local_app_data)) {
        return join_path('\\', {*environment.local_app_data, app_id, kSettingsFileName});
    }
    if (usable(environment.user_profile)) {
        return join_path('\\', {*environment.user_profile, "AppData", "Veriv", app_id, kSettingsFileName});
    }
    if (environment.executable_path) {
        if (const auto folder = parent_folder(*environment.executable_path, '\\')) {
            return join_path('\\', {*folder, kSettingsFileName});
        }
    }
    return std::nullopt;
}

std::optional<std::string> linux_settings_file_path(const LinuxEnvironment& environment,
                                                    std::string_view app_id) {
    if (const auto config = xdg_folder(XdgFolder::config, environment.xdg_config_home, environment.home)) {
        return join_path('/', {*config, app_id, kSettingsFileName});
    }
    if (environment.executable_path) {
        if (const auto folder = parent_folder(*environment.executable_path, '/')) {
            return join_path('/', {*folder, kSettingsFileName});
        }
    }
    return std::nullopt;
}

}  // namespace veriv::settings
