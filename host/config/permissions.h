#pragma once

#include <array>
#include <string_view>

#include "commands/permission_set.h"

namespace veriv::config {

// Entries granted to the window "main"; no other window holds any.
extern const std::array<std::string_view, 96> kMainWindowPermissions;

commands::PermissionSet permission_set();

// Folders below the application data directory that the file facility may reach (with everything below them).
inline constexpr std::array<std::string_view, 2> kFileScopeFolders{"Velmora", "Velmora Vede"};

// URL schemes the opener hands to the system.
inline constexpr std::array<std::string_view, 4> kOpenerSchemes{"mailto", "tel", "http", "https"};

}  // namespace veriv::config
