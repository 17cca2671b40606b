#pragma once

#include <string_view>

namespace veriv::config {

inline constexpr std::string_view kProductName = "Velmora Vede Veriv";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kDescription =
    "Velmora Vede Veriv - Voice chat for gaming clubs (on-premises)";
inline constexpr std::string_view kCompanyName = "velmora";
// Names the settings folder, the application data folder and the single-instance socket.
inline constexpr std::string_view kApplicationId = "com.velmora.veriv.desktop-local";
inline constexpr std::string_view kExecutableName = "velmora-vede-veriv";

}  // namespace veriv::config
