#pragma once

#include <string>
#include <string_view>

namespace veriv::text {

// Whether a byte string is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Trims characters with the Unicode White_Space property from both ends of valid UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace veriv::text
