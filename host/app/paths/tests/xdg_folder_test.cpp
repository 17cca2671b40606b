#include "app/paths/xdg_folder.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

struct XdgCase {
    const char* title;
    std::optional<std::string> variable;
    const char* folder;
};

class XdgAppFolderTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgAppFolderTest, TakesAnAbsoluteVariableElseTheFolderInHome) {
    EXPECT_EQ(xdg_app_folder(GetParam().variable, "/home/player", ".local/state", "com.example.app"),
              std::filesystem::path(GetParam().folder));
}

INSTANTIATE_TEST_SUITE_P(
    StateHome, XdgAppFolderTest,
    ::testing::Values(XdgCase{"set", "/var/lib/player-state", "/var/lib/player-state/com.example.app"},
                      XdgCase{"unset", std::nullopt, "/home/player/.local/state/com.example.app"},
                      XdgCase{"empty", "", "/home/player/.local/state/com.example.app"},
                      XdgCase{"relative", "state", "/home/player/.local/state/com.example.app"}),
    [](const auto& param_info) { return std::string(param_info.param.title); });

}  // namespace
}  // namespace veriv::app
