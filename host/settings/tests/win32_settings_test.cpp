// The settings file on Windows itself: the rule over the process's real environment, and saving over a
// file another program holds open.
#include <shlobj.h>

#include <gtest/gtest.h>
#include <windows.h>

#include "settings/settings_file.h"
#include "settings/settings_path.h"
#include "testing/temp_folder.h"
#include "text/utf8.h"
#include "text/wide_text.h"

namespace veriv::settings {
namespace {

constexpr std::string_view kId = "com.velmora.veriv.desktop-local";

// Asks the shell for the folder instead of reading LOCALAPPDATA, which gives the test a second
// source to compare with.
std::wstring known_local_app_data() {
    wchar_t* folder = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder), S_OK);
    std::wstring out = folder == nullptr ? L"" : folder;
    // The caller has to free the buffer whether or not the call succeeded; freeing null does
    // nothing.
    CoTaskMemFree(folder);
    return out;
}

std::wstring module_path() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The length leaves out the closing null.
    return std::wstring(path, length);
}

// Sets (or with nullptr clears) process environment variables and restores them afterwards.
class EnvironmentOverride {
  public:
    void set(const wchar_t* name, const wchar_t* value) {
        // Holds the longest value Windows allows, so one call is enough.
        wchar_t previous[32767];
        const DWORD length = GetEnvironmentVariableW(name, previous, 32767);
        // The old value is saved before the new one is set; nullopt makes the destructor clear the
        // variable again.
        saved_.push_back({name, length == 0 ? std::nullopt : std::optional<std::wstring>(previous)});
        SetEnvironmentVariableW(name, value);
    }
    ~EnvironmentOverride() {
        // Goes backwards so that the oldest value wins when a name was set twice: with 1 replaced
        // by 2 and then 3, it restores 2 and then 1.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            SetEnvironmentVariableW(it->first, it->second ? it->second->c_str() : nullptr);
        }
    }

  private:
    // Names are kept as bare pointers and must outlive this object, as string literals do.
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> saved_;
};

// Needs a session where LOCALAPPDATA is set to the known folder, as a normal login does.
TEST(WindowsSettingsPath, TheLoginEnvironmentPointsIntoTheLocalAppDataKnownFolder) {
    const auto path = windows_settings_file_path(current_windows_environment(), kId);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(text::widen(*path),
              known_local_app_data() + L"\\com.velmora.veriv.desktop-local\\settings.conf");
}

// A null pointer clears the variable for that case.
struct EnvironmentCase {
    const char* title;
    const wchar_t* local_app_data;
    const wchar_t* user_profile;
    std::wstring expected;  // "<exe folder>" stands for the test program's folder
};

TEST(WindowsSettingsPath, ReadsTheProcessEnvironmentByTheRule) {
    const std::wstring exe = module_path();
    const std::wstring exe_folder = exe.substr(0, exe.find_last_of(L'\\'));
    // An unpaired surrogate: set in the environment, but not valid Unicode.
    const wchar_t broken[] = {L'C', L':', L'\\', 0xD800, L'x', 0};
    // The broken value must act like an unset one and let USERPROFILE decide. With both unset, the
    // file lies right in the program's folder, with no id below it.
    const std::vector<EnvironmentCase> cases{
        {"LOCALAPPDATA with a Russian user name", L"C:\\Users\\Игрок\\AppData\\Local", L"C:\\Users\\Игрок",
         L"C:\\Users\\Игрок\\AppData\\Local\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"LOCALAPPDATA unset", nullptr, L"C:\\Users\\player",
         L"C:\\Users\\player\\AppData\\Veriv\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"LOCALAPPDATA not valid Unicode", broken, L"C:\\Users\\player",
         L"C:\\Users\\player\\AppData\\Veriv\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"both unset", nullptr, nullptr, exe_folder + L"\\settings.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Made inside the loop, so each case's changes are undone before the next begins.
        EnvironmentOverride environment;
        environment.set(L"LOCALAPPDATA", c.local_app_data);
        environment.set(L"USERPROFILE", c.user_profile);
        const auto path = windows_settings_file_path(current_windows_environment(), kId);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(text::widen(*path), c.expected);
    }
}

TEST(WindowsSettingsFile, AFileOpenWithoutSharingIsNotReplacedAndNothingIsLeft) {
    testing::TempFolder temp;
    const auto file = temp.path() / L"settings.conf";
    const auto path = text::path_to_utf8(file);
    // Puts "false" in place first, so the failed save of true below can be told from a successful
    // one.
    ASSERT_EQ(save_minimize_to_tray(path, false), std::nullopt);
    // Share mode 0 keeps others from opening the file, also for deletion, which replacing it
    // needs.
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto error = save_minimize_to_tray(path, true);
    // Closed before the checks: a failed ASSERT leaves the test at once, and an open handle would
    // keep the temporary folder from being removed.
    CloseHandle(held);
    ASSERT_TRUE(error.has_value());
    // This wording shows that the temporary file was written and that the replacing step failed.
    EXPECT_NE(error->find("cannot replace"), std::string::npos) << *error;
    EXPECT_EQ(testing::read_file(file), "false");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace veriv::settings
