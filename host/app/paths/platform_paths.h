// Where the program keeps its files and how it asks for the machine identifier, as the platform has it
// (linux_platform_paths.cpp, win32_platform_paths.cpp). Plain C++, so the Windows form runs in the Windows
// layer's tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine_id/machine_id.h"

namespace veriv::app {

// The settings file by the platform's form of the rule; `executable` is the running program's path (UTF-8).
std::optional<std::string> settings_file_path(const std::string& executable);

// The file facility's per-user application data folder, joined with the application identifier: the
// roaming application data known folder on Windows, $XDG_DATA_HOME (else ~/.local/share) on Linux.
std::filesystem::path app_data_folder();

// The folder of the log file, joined with the application identifier: $XDG_STATE_HOME (else
// ~/.local/state) on Linux, the local application data known folder (where the settings live) on Windows.
std::filesystem::path log_folder();

// The club's provisioning files for every account of the PC, most important first (paths from UTF-8):
// <id>/config.json in each $XDG_CONFIG_DIRS folder (else /etc/xdg) on Linux, in the all-users program
// data known folder on Windows.
std::vector<std::filesystem::path> system_provisioning_files();

// The machine identifier's queries: WMI with wmic as fallback on Windows, the query layer on Linux.
machine_id::QueryRunner machine_queries();

}  // namespace veriv::app
