/*
 * Checks the settings path rules with made-up environments. As these are passed in as values, the
 * Windows and the Linux rules can both be tested on either system, and no variable of the test
 * process is read. Each table row gives the inputs and the complete path expected, or nullopt when
 * no candidate fits. Joining is tested at the end on its own.
 */
#include "settings/settings_path.h"

#include <gtest/gtest.h>

namespace veriv::settings {
namespace {

constexpr std::string_view kId = "com.velmora.veriv.desktop-local";

// The environment's braces fill its fields in declaration order: LOCALAPPDATA, USERPROFILE, then
// the executable's path.
struct WindowsCase {
    const char* title;
    WindowsEnvironment environment;
    std::optional<std::string> expected;
};

TEST(WindowsSettingsFilePath, FirstMatchWins) {
    // The first row sets all three values to show that LOCALAPPDATA wins. The byte 0xFF can't
    // occur in UTF-8, so that row must move on to USERPROFILE. For "D:\veriv.exe" the folder keeps
    // its separator, and joining must not add a second one.
    const std::vector<WindowsCase> cases{
        {"LOCALAPPDATA set",
         {"C:\\Users\\player\\AppData\\Local", "C:\\Users\\player", "C:\\Games\\Veriv\\veriv.exe"},
         "C:\\Users\\player\\AppData\\Local\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"LOCALAPPDATA with a trailing separator",
         {"C:\\Users\\player\\AppData\\Local\\", std::nullopt, std::nullopt},
         "C:\\Users\\player\\AppData\\Local\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"only USERPROFILE",
         {std::nullopt, "C:\\Users\\player", "C:\\Games\\Veriv\\veriv.exe"},
         "C:\\Users\\player\\AppData\\Veriv\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"LOCALAPPDATA not valid UTF-8",
         {"C:\\\xFF", "C:\\Users\\player", std::nullopt},
         "C:\\Users\\player\\AppData\\Veriv\\com.velmora.veriv.desktop-local\\settings.conf"},
        {"both unset: beside the executable",
         {std::nullopt, std::nullopt, "C:\\Games\\Veriv\\veriv.exe"},
         "C:\\Games\\Veriv\\settings.conf"},
        {"executable in a drive root", {std::nullopt, std::nullopt, "D:\\veriv.exe"}, "D:\\settings.conf"},
        {"executable path without a folder", {std::nullopt, std::nullopt, "veriv.exe"}, std::nullopt},
        {"nothing known", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(windows_settings_file_path(c.environment, kId), c.expected);
    }
}

// Field order here is XDG_CONFIG_HOME, HOME, then the executable's path.
struct LinuxCase {
    const char* title;
    LinuxEnvironment environment;
    std::optional<std::string> expected;
};

TEST(LinuxSettingsFilePath, FollowsTheSameRuleWithSlashes) {
    // The empty and the relative value both come with a usable HOME, so the expected .config path
    // proves they were passed over. In the executable row the file lies directly in /opt/veriv,
    // with no folder for the id.
    const std::vector<LinuxCase> cases{
        {"XDG_CONFIG_HOME set",
         {"/home/p/.cfg", "/home/p", "/opt/veriv/velmora-vede-veriv"},
         "/home/p/.cfg/com.velmora.veriv.desktop-local/settings.conf"},
        {"XDG_CONFIG_HOME with trailing slash",
         {"/home/p/.cfg/", "/home/p", std::nullopt},
         "/home/p/.cfg/com.velmora.veriv.desktop-local/settings.conf"},
        {"empty XDG_CONFIG_HOME counts as unset",
         {"", "/home/p", std::nullopt},
         "/home/p/.config/com.velmora.veriv.desktop-local/settings.conf"},
        {"relative XDG_CONFIG_HOME counts as unset",
         {"cfg", "/home/p", std::nullopt},
         "/home/p/.config/com.velmora.veriv.desktop-local/settings.conf"},
        {"only the executable",
         {std::nullopt, std::nullopt, "/opt/veriv/velmora-vede-veriv"},
         "/opt/veriv/settings.conf"},
        {"nothing known", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the failing row, as the loop runs on after a mismatch.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(linux_settings_file_path(c.environment, kId), c.expected);
    }
}

TEST(JoinPath, NeverDoublesASeparator) {
    // The first part already ends in a separator, so "b" follows directly, while one is inserted
    // before "c".
    EXPECT_EQ(join_path('\\', {"C:\\a\\", "b", "c"}), "C:\\a\\b\\c");
    // A root on its own is the shortest part that ends in the separator; the result must not be
    // "//etc".
    EXPECT_EQ(join_path('/', {"/", "etc"}), "/etc");
}

}  // namespace
}  // namespace veriv::settings
