/*
 * Builds the candidate paths of the system-wide provisioning file, most important first, without
 * checking that the files exist. An empty list means no folder was usable.
 */
#include "settings/system_provisioning.h"

#include "settings/settings_path.h"
#include "settings/xdg_folders.h"
#include "text/utf8.h"

namespace veriv::settings {

namespace {

constexpr std::string_view kDefaultConfigDirs = "/etc/xdg";

}  // namespace

std::vector<std::string> linux_system_provisioning_files(const std::optional<std::string>& xdg_config_dirs,
                                                         std::string_view app_id) {
    // The default stands in only for an unset or empty variable, not for one whose entries are all
    // rejected.
    const std::string_view folders = xdg_config_dirs && !xdg_config_dirs->empty()
                                         ? std::string_view(*xdg_config_dirs)
                                         : kDefaultConfigDirs;
    std::vector<std::string> files;
    std::size_t start = 0;
    // In "/etc/club:/etc/xdg/" (19 characters) the entries start at 0 and 10, then start becomes
    // 20 and the loop ends.
    while (start <= folders.size()) {
        const auto end = std::min(folders.find(':', start), folders.size());
        if (const std::optional<std::string> folder(folders.substr(start, end - start));
            usable_base(folder)) {
            files.push_back(join_path('/', {*folder, app_id, kSystemProvisioningFileName}));
        }
        start = end + 1;
    }
    return files;
}

std::vector<std::string> windows_system_provisioning_files(const std::optional<std::string>& program_data,
                                                           std::string_view app_id) {
    // An empty folder would otherwise give a path relative to the current folder.
    if (!program_data || program_data->empty() || !text::is_valid_utf8(*program_data)) {
        return {};
    }
    return {join_path('\\', {*program_data, app_id, kSystemProvisioningFileName})};
}

}  // namespace veriv::settings
