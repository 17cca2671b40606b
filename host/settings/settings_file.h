#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veriv::settings {

// Reads the close-to-tray flag from the file at a UTF-8 path: false only when the file is valid UTF-8 whose
// text, trimmed of Unicode white space, is exactly "false". Every failure reads as true.
bool load_minimize_to_tray(const std::string& path);

// Interprets the file's bytes by the same rule.
bool parse_minimize_to_tray(std::string_view content);

// Writes "true" or "false", creating missing folders. The file is replaced atomically (file_replace.h), so
// a crash leaves the old or the new content, never a part. Answers the error text on failure. Paths are
// UTF-8 text.
std::optional<std::string> save_minimize_to_tray(const std::string& path, bool enabled);

// The answer of set_minimize_to_tray for a path (or none) and the outcome of saving.
std::string set_minimize_to_tray_answer(const std::optional<std::string>& path,
                                        const std::optional<std::string>& save_error);

}  // namespace veriv::settings
