#include <pwd.h>
#include <unistd.h>

#include "app/paths/platform_paths.h"
#include "config/app_identity.h"
#include "machine_id/linux_queries.h"
#include "settings/settings_path.h"
#include "settings/system_provisioning.h"
#include "settings/xdg_folders.h"

namespace veriv::app {

namespace {

using settings::environment_variable;

// $HOME, else the user's home folder from the password database, else the root folder: always a usable
// base, so the data and state folders always have one.
std::string home_folder() {
    if (auto home = environment_variable("HOME"); settings::usable_base(home)) {
        return *home;
    }
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        if (const std::optional<std::string> entry(user->pw_dir); settings::usable_base(entry)) {
            return *entry;
        }
    }
    return "/";
}

std::filesystem::path app_folder(settings::XdgFolder folder) {
    const auto base =
        settings::xdg_folder(folder, environment_variable(settings::xdg_variable(folder)), home_folder());
    return std::filesystem::path(*base) / config::kApplicationId;
}

}  // namespace

std::optional<std::string> settings_file_path(const std::string& executable) {
    return settings::linux_settings_file_path(
        {environment_variable(settings::xdg_variable(settings::XdgFolder::config)),
         environment_variable("HOME"), executable},
        config::kApplicationId);
}

std::filesystem::path app_data_folder() {
    return app_folder(settings::XdgFolder::data);
}

std::filesystem::path log_folder() {
    return app_folder(settings::XdgFolder::state);
}

std::vector<std::filesystem::path> system_provisioning_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& file : settings::linux_system_provisioning_files(environment_variable("XDG_CONFIG_DIRS"),
                                                                      config::kApplicationId)) {
        files.emplace_back(file);
    }
    return files;
}

machine_id::QueryRunner machine_queries() {
    return [](const std::vector<std::string>& arguments) { return machine_id::linux_query(arguments); };
}

}  // namespace veriv::app
