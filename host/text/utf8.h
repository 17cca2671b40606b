#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veriv::text {

// Whether a byte string is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Trims characters with the Unicode White_Space property from both ends of valid UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// A path from UTF-8 text and back. Paths travel through the host as UTF-8 text; std::filesystem would
// read and write a narrow string in the Windows code page instead, which breaks names such as a Russian
// user folder.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace veriv::text
