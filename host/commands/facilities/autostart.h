#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/command_registry.h"

namespace veriv::commands::facilities {

// The login entry: an XDG autostart file that starts the executable with "--minimized".
struct AutostartEntry {
    std::filesystem::path file;  // <autostart folder>/<application id>.desktop
    std::string executable;
};

// The autostart folder: $XDG_CONFIG_HOME/autostart when absolute, else $HOME/.config/autostart.
std::optional<std::filesystem::path> autostart_folder(const char* xdg_config_home, const char* home);

// The entry's text; nothing when the executable path cannot be written into an Exec line.
std::optional<std::string> desktop_entry(const std::string& executable);

// Whether an entry's text leaves it enabled: not Hidden=true and not X-GNOME-Autostart-enabled=false.
bool entry_enabled(const std::string& text);

// autostart: enable, disable, is_enabled on the entry.
void register_autostart_facility(CommandRegistry& registry, std::optional<AutostartEntry> entry);

}  // namespace veriv::commands::facilities
