#include <vector>

// sddl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include "app/instance/instance_lock.h"
#include "text/wide_text.h"

namespace veriv::app {

struct InstanceLock::Native {
    HANDLE mutex = nullptr;
    ~Native() {
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
    }
};

namespace {

// The process token's user as text ("S-1-5-21-..."), or the Windows error that kept it back.
std::variant<std::string, DWORD> user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return GetLastError();
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* text = nullptr;
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
                      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!read) {
        return error;
    }
    // A SID's text is ASCII.
    std::string sid = text::narrow(text).value_or("");
    LocalFree(text);
    return sid;
}

}  // namespace

std::variant<InstanceNames, std::string> current_instance_names() {
    const auto sid = user_sid();
    if (const auto* error = std::get_if<DWORD>(&sid)) {
        return "cannot read the user of the process: " + text::system_error_text(*error);
    }
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        return "cannot read the session of the process: " + text::system_error_text(GetLastError());
    }
    return windows_instance_names(std::get<std::string>(sid), session);
}

// The mutex is never owned, only created: whoever creates it holds the lock, and the object lives while any
// handle to it is open. The system closes a process's handles when it ends, and none is inheritable (no
// security attributes), so the lock goes with the copy that holds it. A copy that finds the object lets
// its handle go at once, or it would keep the lock alive after the holder ends.
InstanceLock::InstanceLock(const std::string& name) : native_(std::make_unique<Native>()) {
    native_->mutex = CreateMutexW(nullptr, FALSE, text::widen(name).c_str());
    const DWORD error = GetLastError();
    if (native_->mutex == nullptr) {
        error_ = "cannot create " + name + ": " + text::system_error_text(error);
        return;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(native_->mutex);
        native_->mutex = nullptr;
        state_ = State::busy;
        return;
    }
    state_ = State::held;
}

InstanceLock::~InstanceLock() = default;

}  // namespace veriv::app
