/*
 * Checks how a folder is chosen from its variable and HOME, and which variable belongs to which
 * folder. Each case passes both values in directly, so the result does not depend on the machine's
 * environment. A null expected value means that neither source was usable.
 */
#include "settings/xdg_folders.h"

#include <gtest/gtest.h>

namespace veriv::settings {
namespace {

struct XdgCase {
    const char* title;
    XdgFolder folder;
    // The value of the variable, not its name.
    std::optional<std::string> variable;
    std::optional<std::string> home;
    std::optional<std::string> expected;
};

class XdgFolderTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolderTest, TakesAUsableVariableElseTheFolderInHome) {
    const auto& test = GetParam();
    EXPECT_EQ(xdg_folder(test.folder, test.variable, test.home), test.expected);
}

// An empty, relative or invalid variable falls back to HOME, and is never joined to it: "state"
// with "/home/player" gives "/home/player/.local/state". Autostart adds its own step after either
// source: "/cfg/" gives "/cfg/autostart" with a single slash, and a relative variable gives
// "/home/p/.config/autostart". HOME passes the same test as the variable, so "home/p" gives
// nothing, while "/" is a valid home. The titles serve as test names, so they use underscores
// instead of spaces.
INSTANTIATE_TEST_SUITE_P(
    Folders, XdgFolderTest,
    ::testing::Values(
        XdgCase{"config_from_its_variable", XdgFolder::config, "/home/p/.cfg", "/home/p", "/home/p/.cfg"},
        XdgCase{"config_in_home", XdgFolder::config, std::nullopt, "/home/p", "/home/p/.config"},
        XdgCase{"data_from_its_variable", XdgFolder::data, "/srv/data", "/home/p", "/srv/data"},
        XdgCase{"data_in_home", XdgFolder::data, std::nullopt, "/home/p", "/home/p/.local/share"},
        XdgCase{"state_from_its_variable", XdgFolder::state, "/var/lib/player-state", "/home/player",
                "/var/lib/player-state"},
        XdgCase{"state_in_home", XdgFolder::state, std::nullopt, "/home/player", "/home/player/.local/state"},
        XdgCase{"state_with_an_empty_variable", XdgFolder::state, "", "/home/player",
                "/home/player/.local/state"},
        XdgCase{"state_with_a_relative_variable", XdgFolder::state, "state", "/home/player",
                "/home/player/.local/state"},
        XdgCase{"autostart_below_the_config_variable", XdgFolder::autostart, "/cfg", "/home/p",
                "/cfg/autostart"},
        XdgCase{"autostart_below_a_variable_with_a_trailing_slash", XdgFolder::autostart, "/cfg/", "/home/p",
                "/cfg/autostart"},
        XdgCase{"autostart_in_home_when_the_variable_is_relative", XdgFolder::autostart, "relative",
                "/home/p", "/home/p/.config/autostart"},
        XdgCase{"autostart_with_nothing_set", XdgFolder::autostart, std::nullopt, std::nullopt, std::nullopt},
        XdgCase{"a_variable_not_valid_utf8_counts_as_unset", XdgFolder::config, "/home/\xFF", "/home/p",
                "/home/p/.config"},
        XdgCase{"a_relative_home_is_no_home", XdgFolder::data, std::nullopt, "home/p", std::nullopt},
        XdgCase{"home_at_the_root", XdgFolder::data, std::nullopt, "/", "/.local/share"}),
    [](const auto& param_info) { return std::string(param_info.param.title); });

TEST(XdgFolder, NamesTheVariableOfEachFolder) {
    EXPECT_EQ(xdg_variable(XdgFolder::config), "XDG_CONFIG_HOME");
    EXPECT_EQ(xdg_variable(XdgFolder::data), "XDG_DATA_HOME");
    EXPECT_EQ(xdg_variable(XdgFolder::state), "XDG_STATE_HOME");
    // Autostart has no variable of its own and shares that of the configuration folder.
    EXPECT_EQ(xdg_variable(XdgFolder::autostart), "XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace veriv::settings
