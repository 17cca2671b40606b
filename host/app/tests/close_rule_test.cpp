/*
 * Checks two small rules with plain values, so no window, tray or browser engine has to be
 * running: what closing a window does, and which Chromium flags result from those already in the
 * environment.
 */
#include "app/close_rule.h"

#include <gtest/gtest.h>

#include "app/chromium_flags.h"

namespace veriv::app {
namespace {

struct CloseCase {
    const char* title;
    bool minimize_to_tray;
    bool tray_available;
    bool is_main;
    CloseAction expected;
};

// Hiding needs both booleans; is_main matters only when one of them is false, and then picks
// close_and_quit or close. The rows leave out the case where both are false.
TEST(CloseRule, HidesOnlyWhenTheFlagIsOnAndATrayCanBringItBack) {
    const std::vector<CloseCase> cases{
        {"flag on, tray present: hide", true, true, true, CloseAction::hide},
        {"flag on, other window: hide", true, true, false, CloseAction::hide},
        {"flag off: main ends the program", false, true, true, CloseAction::close_and_quit},
        {"flag off: other window just closes", false, true, false, CloseAction::close},
        {"no notification area: main ends the program", true, false, true, CloseAction::close_and_quit},
        {"no notification area: other window closes", true, false, false, CloseAction::close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(close_action(c.minimize_to_tray, c.tray_available, c.is_main), c.expected);
    }
}

TEST(ChromiumFlags, AppendsTheHostFlagsToTheEnvironment) {
    const std::string host =
        "--disable-background-timer-throttling --disable-renderer-backgrounding "
        "--disable-backgrounding-occluded-windows --autoplay-policy=no-user-gesture-required";
    // Null, which is what getenv gives for an unset variable, and an empty string both yield the
    // host flags alone, with no leading space.
    EXPECT_EQ(chromium_flags(nullptr), host);
    EXPECT_EQ(chromium_flags(""), host);
    EXPECT_EQ(chromium_flags("--no-first-run"), "--no-first-run " + host);
}

}  // namespace
}  // namespace veriv::app
