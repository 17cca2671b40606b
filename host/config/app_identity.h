#pragma once

#include <string_view>

#include "config/version.h"

namespace veriv::config {

inline constexpr std::string_view kProductName = "Velmora Vede Veriv";
// From the VERSION file at the top of the tree.
inline constexpr std::string_view kVersion = VERIV_VERSION_TEXT;
inline constexpr std::string_view kDescription =
    "Velmora Vede Veriv - Voice chat for gaming clubs (on-premises)";
inline constexpr std::string_view kCompanyName = "velmora";
// Names the settings folder, the application data folder and the single-instance socket.
inline constexpr std::string_view kApplicationId = "com.velmora.veriv.desktop-local";
inline constexpr std::string_view kExecutableName = "velmora-vede-veriv";

}  // namespace veriv::config
