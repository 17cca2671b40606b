#include "app/display_platform.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

struct PlatformCase {
    const char* title;
    SessionEnvironment environment;
    std::vector<std::string_view> arguments;
    bool expected;
};

TEST(DisplayPlatform, SelectsX11OnWaylandUnlessTheUserChoseAPlatform) {
    const std::vector<PlatformCase> cases{
        {"X11 session: Qt's own choice", {nullptr, "x11", nullptr}, {}, false},
        {"no session variables: Qt's own choice", {}, {}, false},
        {"Wayland session type", {nullptr, "wayland", nullptr}, {}, true},
        {"Wayland display only", {nullptr, nullptr, "wayland-0"}, {}, true},
        {"empty variables count as unset", {"", "tty", ""}, {}, false},
        {"Wayland with an empty QT_QPA_PLATFORM", {"", "wayland", "wayland-0"}, {}, true},
        {"QT_QPA_PLATFORM chosen", {"wayland", "wayland", "wayland-0"}, {}, false},
        {"-platform chosen", {nullptr, "wayland", "wayland-0"}, {"veriv", "-platform", "wayland"}, false},
        {"--platform chosen", {nullptr, "wayland", nullptr}, {"veriv", "--platform", "offscreen"}, false},
        {"the autostart argument is not a choice",
         {nullptr, "wayland", nullptr},
         {"veriv", "--minimized"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(needs_x11_platform(c.environment, c.arguments), c.expected);
    }
}

}  // namespace
}  // namespace veriv::app
