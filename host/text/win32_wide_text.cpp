/*
 * Converts text through the Windows conversion calls and words system error codes. Each conversion
 * calls twice, first without a buffer to learn the size, then to fill a string of that size.
 * Lengths are passed explicitly, so the input needs no terminator and none is counted in the
 * result.
 */
#include <windows.h>

#include "text/wide_text.h"

namespace veriv::text {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::optional<std::string> narrow(std::wstring_view utf16) {
    // A zero length makes the call fail, which would pass for an unpaired surrogate below.
    if (utf16.empty()) {
        return std::string();
    }
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(),
                                         static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), static_cast<int>(utf16.size()),
                        out.data(), size, nullptr, nullptr);
    return out;
}

std::string system_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, hence
    // LocalFree once the text is copied.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer, length);
    LocalFree(buffer);
    // "Access is denied.\r\n" for code 5 ends up as "Access is denied (5)".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    const auto text = narrow(message).value_or(std::string());
    return (text.empty() ? std::string("system error") : text) + " (" + std::to_string(code) + ")";
}

}  // namespace veriv::text
