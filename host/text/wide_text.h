// UTF-8 and the UTF-16 of the Windows API, and Windows error texts (win32_wide_text.cpp; Windows only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veriv::text {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8; nothing when the text holds an unpaired surrogate (not valid Unicode).
std::optional<std::string> narrow(std::wstring_view utf16);

// The system's text for a Windows error code, without its line end, followed by the code.
std::string system_error_text(unsigned long code);

}  // namespace veriv::text
