#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veriv::app {

// An XDG base folder joined with the application identifier: the variable's value (`variable`, nullopt
// when unset) when it is an absolute path, else <home>/<fallback>, as the base directory rules say a
// relative or empty value is to be ignored.
std::filesystem::path xdg_app_folder(const std::optional<std::string>& variable, const std::string& home,
                                     std::string_view fallback, std::string_view app_id);

}  // namespace veriv::app
