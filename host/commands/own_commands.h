#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "commands/command_registry.h"
#include "machine_id/machine_id.h"

namespace veriv::commands {

// What the host's own commands need from the running program.
struct OwnCommandServices {
    // MINIMIZE_TO_TRAY: read by the close rule, written at start-up and by set_minimize_to_tray.
    std::atomic<bool>* minimize_to_tray;
    // Resolves the settings file path afresh at each call.
    std::function<std::optional<std::string>()> settings_file_path;
    // Runs one wmic query (see machine_id::QueryRunner).
    machine_id::QueryRunner run_query;
    // Hands a URL to the system's handler; answers the error text when it cannot.
    std::function<std::optional<std::string>(const std::string& url)> open_url;
    // Whether the tray icon sits in a notification area right now; without one a close cannot hide.
    std::function<bool()> tray_available;
};

// get_hardware_id, get_minimize_to_tray, set_minimize_to_tray, get_tray_available and open_url.
// get_hardware_id runs its queries in `background`: a query that hangs must not hold the windows.
void register_own_commands(CommandRegistry& registry, OwnCommandServices services, Background background);

}  // namespace veriv::commands
