#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/command_registry.h"

namespace veriv::commands::facilities {

// The per-user login entry that starts the executable with "--minimized", kept where the platform looks:
// an XDG autostart file (xdg_autostart.h) or the current user's Run key (win32_autostart.cpp).
class LoginEntry {
  public:
    virtual ~LoginEntry() = default;
    // The entry exists and the desktop has not switched it off.
    virtual bool is_enabled() const = 0;
    // Each answers the error text on failure.
    virtual std::optional<std::string> enable() = 0;
    virtual std::optional<std::string> disable() = 0;
};

// The platform's entry for the executable at `executable` (a UTF-8 path); nullptr when the platform gives
// this user no place for one.
std::shared_ptr<LoginEntry> platform_login_entry(const std::string& executable);

// autostart: enable, disable, is_enabled on the entry; without one, is_enabled answers false and the
// others fail.
void register_autostart_facility(CommandRegistry& registry, std::shared_ptr<LoginEntry> entry);

}  // namespace veriv::commands::facilities
