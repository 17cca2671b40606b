#include <shlobj.h>

#include <windows.h>

#include "app/paths/platform_paths.h"
#include "config/app_identity.h"
#include "machine_id/win32_queries.h"
#include "settings/settings_path.h"
#include "settings/system_provisioning.h"
#include "text/utf8.h"
#include "text/wide_text.h"

namespace veriv::app {

// The executable's path comes from the process itself here (the rule's Windows form reads it).
std::optional<std::string> settings_file_path(const std::string&) {
    return settings::windows_settings_file_path(settings::current_windows_environment(),
                                                config::kApplicationId);
}

namespace {

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    wchar_t* folder = nullptr;
    std::filesystem::path base;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
        base = folder;
    }
    CoTaskMemFree(folder);
    return base;
}

std::filesystem::path known_folder_with_id(const KNOWNFOLDERID& id) {
    return known_folder(id) / std::string(config::kApplicationId);
}

}  // namespace

std::filesystem::path app_data_folder() {
    return known_folder_with_id(FOLDERID_RoamingAppData);
}

std::filesystem::path log_folder() {
    return known_folder_with_id(FOLDERID_LocalAppData);
}

std::vector<std::filesystem::path> system_provisioning_files() {
    const auto program_data = known_folder(FOLDERID_ProgramData);
    std::vector<std::filesystem::path> files;
    for (const auto& file : settings::windows_system_provisioning_files(
             program_data.empty() ? std::nullopt : text::narrow(program_data.wstring()),
             config::kApplicationId)) {
        files.push_back(text::path_from_utf8(file));
    }
    return files;
}

machine_id::QueryRunner machine_queries() {
    return [](const std::vector<std::string>& arguments) { return machine_id::windows_query(arguments); };
}

}  // namespace veriv::app
