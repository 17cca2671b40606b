// The program's files and identifier queries on Windows, as the running system reports them.
#include <shlobj.h>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/paths/platform_paths.h"

namespace veriv::app {
namespace {

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    wchar_t* folder = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder), S_OK);
    std::filesystem::path out = folder == nullptr ? L"" : folder;
    CoTaskMemFree(folder);
    return out;
}

TEST(WindowsPlatformPaths, ApplicationDataLiesInTheRoamingKnownFolder) {
    EXPECT_EQ(app_data_folder(), known_folder(FOLDERID_RoamingAppData) / L"com.velmora.veriv.desktop-local");
}

TEST(WindowsPlatformPaths, TheLogLiesInTheLocalKnownFolder) {
    EXPECT_EQ(log_folder(), known_folder(FOLDERID_LocalAppData) / L"com.velmora.veriv.desktop-local");
}

TEST(WindowsPlatformPaths, SettingsLieInTheLocalKnownFolder) {
    const auto path = settings_file_path("ignored");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(std::filesystem::path(std::u8string(path->begin(), path->end())),
              known_folder(FOLDERID_LocalAppData) / L"com.velmora.veriv.desktop-local" / L"settings.conf");
}

TEST(WindowsPlatformPaths, TheClubsProvisioningLiesInTheProgramDataKnownFolder) {
    EXPECT_EQ(system_provisioning_files(),
              std::vector<std::filesystem::path>{known_folder(FOLDERID_ProgramData) /
                                                 L"com.velmora.veriv.desktop-local" / L"config.json"});
}

TEST(WindowsPlatformPaths, TheIdentifierQueriesAnswer) {
    const auto identifier = machine_id::machine_identifier(machine_queries());
    ASSERT_TRUE(std::holds_alternative<std::string>(identifier));
    EXPECT_EQ(std::get<std::string>(identifier).size(), 16u);
}

}  // namespace
}  // namespace veriv::app
