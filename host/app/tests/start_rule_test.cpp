/*
 * Checks how the login entry's argument is recognised and how that answer, together with the
 * tray's presence, decides whether the program starts hidden.
 */
#include "app/start_rule.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

struct StartCase {
    const char* title;
    std::vector<std::string> arguments;
    bool tray_available;
    bool login_start;
    bool hidden;
};

// The whole argument has to match, so "--minimize" is a plain start and is shown. Its position
// does not matter: the last row has it after "-platform xcb".
TEST(StartRule, ALoginStartGoesToTheTrayOnlyWhenThereIsOne) {
    const std::vector<StartCase> cases{
        {"a plain start is shown", {"/opt/veriv/velmora-vede-veriv"}, true, false, false},
        {"the login entry's start, with a tray: hidden",
         {"/opt/veriv/velmora-vede-veriv", "--minimized"},
         true,
         true,
         true},
        {"the login entry's start, no notification area: shown",
         {"/opt/veriv/velmora-vede-veriv", "--minimized"},
         false,
         true,
         false},
        {"another argument is not the login entry's",
         {"/opt/veriv/velmora-vede-veriv", "--minimize"},
         true,
         false,
         false},
        {"the argument among others", {"veriv", "-platform", "xcb", "--minimized"}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(is_login_start(c.arguments), c.login_start);
        // Takes the computed answer rather than c.login_start, so the row checks both functions
        // chained together.
        EXPECT_EQ(starts_hidden(is_login_start(c.arguments), c.tray_available), c.hidden);
    }
}

}  // namespace
}  // namespace veriv::app
