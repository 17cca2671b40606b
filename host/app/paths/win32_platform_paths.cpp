#include <shlobj.h>

#include <windows.h>

#include "app/paths/platform_paths.h"
#include "config/app_identity.h"
#include "machine_id/win32_queries.h"
#include "settings/settings_path.h"

namespace veriv::app {

// The executable's path comes from the process itself here (the rule's Windows form reads it).
std::optional<std::string> settings_file_path(const std::string&) {
    return settings::windows_settings_file_path(settings::current_windows_environment(),
                                                config::kApplicationId);
}

namespace {

std::filesystem::path known_folder_with_id(const KNOWNFOLDERID& id) {
    wchar_t* folder = nullptr;
    std::filesystem::path base;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
        base = folder;
    }
    CoTaskMemFree(folder);
    return base / std::string(config::kApplicationId);
}

}  // namespace

std::filesystem::path app_data_folder() {
    return known_folder_with_id(FOLDERID_RoamingAppData);
}

std::filesystem::path log_folder() {
    return known_folder_with_id(FOLDERID_LocalAppData);
}

machine_id::QueryRunner machine_queries() {
    return [](const std::vector<std::string>& arguments) { return machine_id::windows_query(arguments); };
}

}  // namespace veriv::app
