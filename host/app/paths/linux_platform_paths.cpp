#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "app/paths/platform_paths.h"
#include "app/paths/xdg_folder.h"
#include "config/app_identity.h"
#include "machine_id/linux_queries.h"
#include "settings/settings_path.h"

namespace veriv::app {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// $HOME, else the user's home folder from the password database, else the root folder.
std::string home_folder() {
    if (const auto home = environment("HOME"); home && !home->empty()) {
        return *home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

}  // namespace

std::optional<std::string> settings_file_path(const std::string& executable) {
    return settings::linux_settings_file_path(
        {environment("XDG_CONFIG_HOME"), environment("HOME"), executable}, config::kApplicationId);
}

std::filesystem::path app_data_folder() {
    return xdg_app_folder(environment("XDG_DATA_HOME"), home_folder(), ".local/share",
                          config::kApplicationId);
}

std::filesystem::path log_folder() {
    return xdg_app_folder(environment("XDG_STATE_HOME"), home_folder(), ".local/state",
                          config::kApplicationId);
}

machine_id::QueryRunner machine_queries() {
    return [](const std::vector<std::string>& arguments) { return machine_id::linux_query(arguments); };
}

}  // namespace veriv::app
