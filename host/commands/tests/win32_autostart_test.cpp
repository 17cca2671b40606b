// The autostart facility on Windows: the current user's Run key, read back through the registry.
#include "commands/facilities/win32_autostart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "commands/dispatcher.h"
#include "config/permissions.h"

namespace veriv::commands::facilities {
namespace {

// Not the program's own name: running the tests on a real PC must leave its entry alone.
constexpr wchar_t kName[] = L"Velmora Vede Veriv (test)";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovalKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::optional<std::wstring> run_value() {
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kName, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

void set_approval(BYTE first) {
    const BYTE value[12] = {first};
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName, REG_BINARY, value, sizeof value),
              ERROR_SUCCESS);
}

std::optional<BYTE> approval() {
    BYTE value[12];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, kName, RRF_RT_REG_BINARY, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value[0];
}

class WindowsAutostart : public ::testing::Test {
  protected:
    WindowsAutostart() : permissions_(config::permission_set()), dispatcher_(registry_, permissions_) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName);
        register_autostart_facility(
            registry_,
            std::make_shared<RunKeyLoginEntry>("Velmora Vede Veriv (test)",
                                               "C:\\Program Files\\Velmora Игрок\\velmora-vede-veriv.exe"));
    }
    ~WindowsAutostart() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName);
    }

    CommandResult call(const char* operation) {
        CommandResult out = CommandResult::failure("no answer");
        dispatcher_.dispatch(std::string("plugin:autostart|") + operation, Json::object(), {"main"},
                             [&](CommandResult r) { out = std::move(r); });
        return out;
    }

    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
};

TEST_F(WindowsAutostart, EnableWritesTheRunValueThatDisableRemoves) {
    EXPECT_EQ(call("is_enabled").value, false);
    ASSERT_TRUE(call("enable").ok);
    EXPECT_EQ(run_value(), L"\"C:\\Program Files\\Velmora Игрок\\velmora-vede-veriv.exe\" --minimized");
    EXPECT_EQ(call("is_enabled").value, true);

    ASSERT_TRUE(call("disable").ok);
    EXPECT_EQ(run_value(), std::nullopt);
    EXPECT_EQ(call("is_enabled").value, false);
    EXPECT_TRUE(call("disable").ok) << "disabling twice is fine";
}

TEST_F(WindowsAutostart, TheStartupApprovalListCanSwitchTheEntryOff) {
    ASSERT_TRUE(call("enable").ok);
    struct Case {
        const char* title;
        BYTE first;
        bool enabled;
    };
    for (const Case& c :
         {Case{"switched off in Task Manager", 0x03, false}, Case{"switched on again", 0x02, true},
          Case{"other odd value", 0x07, false}, Case{"other even value", 0x06, true}}) {
        SCOPED_TRACE(c.title);
        set_approval(c.first);
        EXPECT_EQ(call("is_enabled").value, c.enabled);
    }
}

TEST_F(WindowsAutostart, EnablingAnEntryTheUserSwitchedOffSwitchesItOn) {
    ASSERT_TRUE(call("enable").ok);
    set_approval(0x03);
    ASSERT_EQ(call("is_enabled").value, false);
    ASSERT_TRUE(call("enable").ok);
    EXPECT_EQ(approval(), 0x02);
    EXPECT_EQ(call("is_enabled").value, true);
    ASSERT_TRUE(call("disable").ok);
    EXPECT_EQ(approval(), std::nullopt) << "disable leaves nothing in the approval list";
}

}  // namespace
}  // namespace veriv::commands::facilities
