#include "settings/settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/file_replace.h"
#include "text/utf8.h"

namespace veriv::settings {

namespace fs = std::filesystem;

bool parse_minimize_to_tray(std::string_view content) {
    if (!text::is_valid_utf8(content)) {
        return true;
    }
    return text::trim_unicode_space(content) != "false";
}

bool load_minimize_to_tray(const std::string& path) {
    const auto file = text::path_from_utf8(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return true;
    }
    try {
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return in.bad() || parse_minimize_to_tray(content);
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<std::string> save_minimize_to_tray(const std::string& path, bool enabled) {
    const auto file = text::path_from_utf8(path);
    std::error_code error;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return "cannot create " + text::path_to_utf8(file.parent_path()) + ": " + error.message();
        }
    }
    return replace_file_content(file, enabled ? "true" : "false");
}

std::string set_minimize_to_tray_answer(const std::optional<std::string>& path,
                                        const std::optional<std::string>& save_error) {
    if (!path) {
        return "ERROR: no config path";
    }
    if (save_error) {
        return "ERROR: " + *save_error;
    }
    return "OK: saved to " + *path;
}

}  // namespace veriv::settings
