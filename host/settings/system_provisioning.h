// Where a club administrator provisions the club server for every account of a PC: a read-only file
// beside the system's configuration, read before the per-user provisioning file and winning over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veriv::settings {

inline constexpr std::string_view kSystemProvisioningFileName = "config.json";

// Linux: <folder>/<id>/config.json for each folder of XDG_CONFIG_DIRS (separated by ":", most important
// first, nullopt when unset), or of /etc/xdg when it is unset or empty. Folders that are not absolute are
// ignored, as the base directory rules ask.
std::vector<std::string> linux_system_provisioning_files(const std::optional<std::string>& xdg_config_dirs,
                                                         std::string_view app_id);

// Windows: the all-users program data folder (nullopt when it cannot be had)\<id>\config.json.
std::vector<std::string> windows_system_provisioning_files(const std::optional<std::string>& program_data,
                                                           std::string_view app_id);

}  // namespace veriv::settings
