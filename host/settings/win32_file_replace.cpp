// Windows: write a temporary file and flush it, then MoveFileExW over the file, written through to the
// disk (a rename within the folder: atomic on NTFS). ReplaceFileW would also carry the old file's
// attributes and security over, which this file does not need; Wine's version of it leaves its backup
// file behind and even replaces a folder.
#include <windows.h>

#include "settings/file_replace.h"
#include "text/utf8.h"
#include "text/wide_text.h"

namespace veriv::settings {

namespace {

std::string failure(const std::string& what, const std::filesystem::path& path) {
    return what + " " + text::path_to_utf8(path) + ": " + text::system_error_text(GetLastError());
}

// The content in a new file beside the target; the error text on failure.
std::optional<std::string> write_temporary(const std::filesystem::path& temporary, std::string_view content) {
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failure("cannot write", temporary);
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size() && FlushFileBuffers(file);
    std::optional<std::string> error;
    if (!ok) {
        error = failure("cannot write", temporary);
    }
    CloseHandle(file);
    return error;
}

}  // namespace

std::optional<std::string> replace_file_content(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::path temporary = file;
    temporary += L".tmp-" + std::to_wstring(GetCurrentProcessId());
    auto error = write_temporary(temporary, content);
    if (!error &&
        !MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = failure("cannot replace", file);
    }
    if (error) {
        DeleteFileW(temporary.c_str());
    }
    return error;
}

}  // namespace veriv::settings
