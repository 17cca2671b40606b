#include "commands/facilities/win32_autostart.h"

#include <windows.h>

#include "config/app_identity.h"
#include "text/wide_text.h"

namespace veriv::commands::facilities {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovalKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// What Windows writes for an entry switched on: 2, then eleven bytes of zeros and time stamp. An odd first
// byte (3) means switched off.
constexpr BYTE kApprovedOn[12] = {0x02};

std::string failure(const std::string& what, LSTATUS status) {
    return what + ": " + text::system_error_text(static_cast<unsigned long>(status));
}

std::optional<std::string> set_value(const wchar_t* key_name, const std::wstring& name, DWORD type,
                                     const void* data, DWORD size) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, key_name, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    return status == ERROR_SUCCESS ? std::nullopt
                                   : std::optional(failure("failed to write the login entry", status));
}

std::optional<std::string> delete_value(const wchar_t* key_name, const std::wstring& name) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key_name, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND
               ? std::nullopt
               : std::optional(failure("failed to remove the login entry", status));
}

bool switched_off(const std::wstring& name) {
    BYTE approval[64];
    DWORD size = sizeof approval;
    return RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, name.c_str(), RRF_RT_REG_BINARY, nullptr, approval,
                        &size) == ERROR_SUCCESS &&
           size > 0 && (approval[0] & 1) != 0;
}

}  // namespace

RunKeyLoginEntry::RunKeyLoginEntry(std::string value_name, std::string executable)
    : value_name_(text::widen(value_name)), executable_(std::move(executable)) {}

bool RunKeyLoginEntry::is_enabled() const {
    // Only whether the value is there counts; a command line longer than the buffer is there too.
    wchar_t command[MAX_PATH];
    DWORD size = sizeof command;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, command, &size);
    return (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && !switched_off(value_name_);
}

std::optional<std::string> RunKeyLoginEntry::enable() {
    // A Windows path holds no double quote, so quoting it keeps its spaces inside the one argument.
    if (executable_.empty() || executable_.find('"') != std::string::npos) {
        return "the executable path cannot be started from a login entry";
    }
    const std::wstring command = L"\"" + text::widen(executable_) + L"\" --minimized";
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (auto error = set_value(kRunKey, value_name_, REG_SZ, command.c_str(), bytes)) {
        return error;
    }
    return switched_off(value_name_)
               ? set_value(kApprovalKey, value_name_, REG_BINARY, kApprovedOn, sizeof kApprovedOn)
               : std::nullopt;
}

std::optional<std::string> RunKeyLoginEntry::disable() {
    if (auto error = delete_value(kRunKey, value_name_)) {
        return error;
    }
    return delete_value(kApprovalKey, value_name_);
}

std::shared_ptr<LoginEntry> platform_login_entry(const std::string& executable) {
    return std::make_shared<RunKeyLoginEntry>(std::string(config::kProductName), executable);
}

}  // namespace veriv::commands::facilities
