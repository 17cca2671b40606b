/*
 * Checks, from given environment values and arguments, whether X11 has to be selected, which X
 * display Qt will open, and how a missing display is worded. The session is described by each row,
 * so Wayland and X11 cases can be tested on the same machine.
 */
#include "app/display_platform.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

struct PlatformCase {
    const char* title;
    // Filled by position: QT_QPA_PLATFORM, the session type, the Wayland display and, in the
    // second table, DISPLAY. A null pointer stands for an unset variable, and members left out
    // keep their defaults.
    SessionEnvironment environment;
    std::vector<std::string_view> arguments;
    bool expected;
};

// True needs a sign of Wayland, from either the session type or the Wayland display, and no
// platform chosen by the variable or an argument. With an empty QT_QPA_PLATFORM a Wayland session
// still gives true; with "wayland" in it the answer is false.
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

struct DisplayCase {
    const char* title;
    SessionEnvironment environment;
    std::vector<std::string_view> arguments;
    // Three different answers: nullopt when xcb is not the platform, an empty string when it is
    // but no display is named, otherwise the display's name.
    std::optional<std::string> expected;
};

// The platform is settled first, with the argument winning over the variable. Only the first name
// of a list counts and options after a colon are ignored, so "xcb:nograb" is xcb, but
// "wayland;xcb" gives nullopt even with DISPLAY at ":0". Then a -display value wins over DISPLAY;
// as the last argument, with no value after it, it is passed over and ":0" from DISPLAY is used.
TEST(DisplayPlatform, NamesTheXDisplayQtWillOpenWhenXcbIsThePlatform) {
    const std::vector<DisplayCase> cases{
        {"Qt's default platform, DISPLAY set", {nullptr, nullptr, nullptr, ":0"}, {"veriv"}, ":0"},
        {"xcb chosen by the variable", {"xcb", nullptr, nullptr, ":1"}, {"veriv"}, ":1"},
        {"xcb with its options", {"xcb:nograb", nullptr, nullptr, ":1"}, {"veriv"}, ":1"},
        {"xcb first of a list", {"xcb;wayland", nullptr, nullptr, ":1"}, {"veriv"}, ":1"},
        {"no DISPLAY: empty", {nullptr, nullptr, nullptr, nullptr}, {"veriv", "--minimized"}, ""},
        {"an empty DISPLAY counts as unset", {nullptr, "x11", nullptr, ""}, {"veriv"}, ""},
        {"-display before DISPLAY", {nullptr, nullptr, nullptr, ":0"}, {"veriv", "-display", ":7"}, ":7"},
        {"--display too", {nullptr, nullptr, nullptr, nullptr}, {"veriv", "--display", ":8"}, ":8"},
        {"-display without a value", {nullptr, nullptr, nullptr, ":0"}, {"veriv", "-display"}, ":0"},
        {"another platform by the variable",
         {"offscreen", nullptr, nullptr, nullptr},
         {"veriv"},
         std::nullopt},
        {"wayland first of a list", {"wayland;xcb", nullptr, "wayland-0", ":0"}, {"veriv"}, std::nullopt},
        {"another platform by the argument",
         {"xcb", nullptr, nullptr, ":0"},
         {"veriv", "-platform", "offscreen"},
         std::nullopt},
        {"xcb by the argument", {"offscreen", nullptr, nullptr, ":2"}, {"veriv", "--platform", "xcb"}, ":2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(x11_display_to_open(c.environment, c.arguments), c.expected);
    }
}

// The empty name is the one x11_display_to_open gives when no display is named, so it gets its own
// wording instead of a pair of empty quotes.
TEST(DisplayPlatform, TheNoDisplayProblemSaysWhichDisplay) {
    EXPECT_EQ(no_display_problem(""),
              "no display: DISPLAY is not set, so there is no X display to show the windows on");
    EXPECT_EQ(no_display_problem(":99"), "no display: the X display \":99\" cannot be opened");
}

}  // namespace
}  // namespace veriv::app
