/*
 * Checks the lists of provisioning files for both systems by passing the variable's value straight
 * in, so the tests neither read nor change the process's environment. The Linux cases form a table
 * run through one parameterized test; the Windows ones are plain calls.
 */
#include "settings/system_provisioning.h"

#include <gtest/gtest.h>

namespace veriv::settings {
namespace {

constexpr std::string_view kId = "com.velmora.veriv.desktop-local";

struct SystemFilesCase {
    const char* title;
    std::optional<std::string> variable;
    // Compared as a whole, so order and number of paths matter too.
    std::vector<std::string> expected;
};

class LinuxSystemProvisioningTest : public ::testing::TestWithParam<SystemFilesCase> {};

TEST_P(LinuxSystemProvisioningTest, ListsTheFileInEachConfigurationFolderInOrder) {
    EXPECT_EQ(linux_system_provisioning_files(GetParam().variable, kId), GetParam().expected);
}

// "club::/etc/xdg:" splits into "club", "", "/etc/xdg" and "", of which only the third is
// absolute. "club:\xFF" has no usable entry and gives an empty list, not the default folder. The
// titles become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, LinuxSystemProvisioningTest,
    ::testing::Values(
        SystemFilesCase{"unset", std::nullopt, {"/etc/xdg/com.velmora.veriv.desktop-local/config.json"}},
        SystemFilesCase{"empty", "", {"/etc/xdg/com.velmora.veriv.desktop-local/config.json"}},
        SystemFilesCase{"two_folders_most_important_first",
                        "/etc/club:/etc/xdg/",
                        {"/etc/club/com.velmora.veriv.desktop-local/config.json",
                         "/etc/xdg/com.velmora.veriv.desktop-local/config.json"}},
        SystemFilesCase{"relative_and_empty_entries_ignored",
                        "club::/etc/xdg:",
                        {"/etc/xdg/com.velmora.veriv.desktop-local/config.json"}},
        SystemFilesCase{"nothing_usable", "club:\xFF", {}}),
    [](const auto& param_info) { return std::string(param_info.param.title); });

TEST(WindowsSystemProvisioning, LiesInTheProgramDataFolder) {
    EXPECT_EQ(windows_system_provisioning_files("C:\\ProgramData", kId),
              std::vector<std::string>{"C:\\ProgramData\\com.velmora.veriv.desktop-local\\config.json"});
    // A folder that already ends with a separator must not get a second one.
    EXPECT_EQ(windows_system_provisioning_files("D:\\Data\\", kId),
              std::vector<std::string>{"D:\\Data\\com.velmora.veriv.desktop-local\\config.json"});
    EXPECT_TRUE(windows_system_provisioning_files(std::nullopt, kId).empty());
    EXPECT_TRUE(windows_system_provisioning_files("", kId).empty());
    // The byte FF never occurs in valid UTF-8.
    EXPECT_TRUE(windows_system_provisioning_files("C:\\\xFF", kId).empty());
}

}  // namespace
}  // namespace veriv::settings
