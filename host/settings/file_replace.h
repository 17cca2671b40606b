#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veriv::settings {

// Replaces the file's content atomically: the content goes to a temporary file in the same folder, which
// is flushed and then moved over the file, so a crash leaves the old or the new content, never a part.
// The folder must exist. Answers the error text on failure, leaving no temporary file behind.
// Platform files: posix_file_replace.cpp, win32_file_replace.cpp.
std::optional<std::string> replace_file_content(const std::filesystem::path& file, std::string_view content);

}  // namespace veriv::settings
