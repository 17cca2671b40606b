// Reads what the Windows form of the settings path rule needs: LOCALAPPDATA, USERPROFILE (each only when set
// and valid Unicode) and the running executable's path.
#include <optional>
#include <string>

#include <windows.h>

#include "settings/settings_path.h"
#include "text/wide_text.h"

namespace veriv::settings {

namespace {

std::optional<std::string> variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;  // unset
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return text::narrow(value);
}

std::optional<std::string> executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            return text::narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

WindowsEnvironment current_windows_environment() {
    return {variable(L"LOCALAPPDATA"), variable(L"USERPROFILE"), executable_path()};
}

}  // namespace veriv::settings
