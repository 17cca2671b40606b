/*
 * Keeps one boolean setting as a word in a small file. Loading reads the whole file and hands its
 * bytes to the parser, falling back to true when there is nothing readable. Saving goes through a
 * temporary file and a rename, and reports failure as text, which the answer function then turns
 * into a reply line.
 */
#include "settings/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "settings/settings_path.h"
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
    std::error_code error;
    // The error_code overload does not throw. A missing file and a folder both fail this test and
    // give the default.
    if (!fs::is_regular_file(path, error)) {
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return true;
    }
    // Building the string can throw, for instance when memory runs out; that too ends in the
    // default.
    try {
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return in.bad() || parse_minimize_to_tray(content);
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<std::string> save_minimize_to_tray(const std::string& path, bool enabled) {
    const fs::path file(path);
    std::error_code error;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return "cannot create " + file.parent_path().string() + ": " + error.message();
        }
    }
    // The process id keeps two processes saving at once from writing to the same temporary file.
    const fs::path temporary = file.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << (enabled ? "true" : "false");
        // Pushes the buffered word out now, so that a write error shows in the stream state tested
        // next. The enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            fs::remove(temporary, error);
            return "cannot write " + temporary.string();
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        // A separate code, so that the clean-up cannot overwrite the rename error reported below.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot replace " + path + ": " + error.message();
    }
    return std::nullopt;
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
