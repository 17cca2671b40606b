// The login entry on Linux desktops: an XDG autostart file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/facilities/autostart.h"

namespace veriv::commands::facilities {

class XdgLoginEntry : public LoginEntry {
  public:
    // file: <autostart folder (settings/xdg_folders.h)>/<application id>.desktop
    XdgLoginEntry(std::filesystem::path file, std::string executable);

    bool is_enabled() const override;
    std::optional<std::string> enable() override;
    std::optional<std::string> disable() override;

  private:
    std::filesystem::path file_;
    std::string executable_;
};

// The entry's text; nothing when the executable path cannot be written into an Exec line.
std::optional<std::string> desktop_entry(const std::string& executable);

// Whether an entry's text leaves it enabled: not Hidden=true and not X-GNOME-Autostart-enabled=false.
bool entry_enabled(const std::string& text);

}  // namespace veriv::commands::facilities
