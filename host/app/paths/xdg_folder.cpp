#include "app/paths/xdg_folder.h"

namespace veriv::app {

std::filesystem::path xdg_app_folder(const std::optional<std::string>& variable, const std::string& home,
                                     std::string_view fallback, std::string_view app_id) {
    const std::filesystem::path base = variable && variable->starts_with('/')
                                           ? std::filesystem::path(*variable)
                                           : std::filesystem::path(home) / fallback;
    return base / app_id;
}

}  // namespace veriv::app
