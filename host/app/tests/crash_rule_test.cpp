/*
 * Drives CrashRule through scripted process ends and restarts and checks, after each end, whether
 * to reload and how many ends are counted. Times are passed in as time points, so a minute costs
 * no waiting. An answer depends on the steps before it, so the steps of a case run in order on one
 * rule.
 */
#include "app/crash_rule.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

using std::chrono::milliseconds;

// One step: a process end at `at` (ms after the start) with the decision expected, or a restart.
struct Step {
    long long at;
    bool reset;
    bool reload;
    // Ends still counted, this one included. Up to 3 the answer is to reload, from 4 on it is not.
    int within_window;
};

constexpr Step end_at(long long at, bool reload, int within_window) {
    return {at, false, reload, within_window};
}
// Only `reset` is read for a restart; the loop skips the other fields.
constexpr Step restart() {
    return {0, true, false, 0};
}

struct CrashCase {
    const char* title;
    std::vector<Step> steps;
};

// An end exactly 60000 ms old has left the count: after ends at 0, 1 and 2, one at 60000 makes 3
// and reloads, while one at 59999 makes 4 and stops. Ends answered with a stop are counted too, so
// a fifth at once after the fourth makes 5.
TEST(CrashRule, ReloadsUpToThreeEndsWithinAMinuteThenStopsUntilARestart) {
    const std::vector<CrashCase> cases{
        {"three ends within a minute reload", {end_at(0, true, 1), end_at(10, true, 2), end_at(20, true, 3)}},
        {"a fourth within the minute stops",
         {end_at(0, true, 1), end_at(10'000, true, 2), end_at(20'000, true, 3), end_at(30'000, false, 4)}},
        {"a fifth stops too",
         {end_at(0, true, 1), end_at(1, true, 2), end_at(2, true, 3), end_at(3, false, 4),
          end_at(4, false, 5)}},
        {"ends a minute apart always reload",
         {end_at(0, true, 1), end_at(60'000, true, 1), end_at(120'000, true, 1), end_at(180'000, true, 1),
          end_at(240'000, true, 1)}},
        {"an end leaves the count a minute after it",
         {end_at(0, true, 1), end_at(1, true, 2), end_at(2, true, 3), end_at(60'000, true, 3)}},
        {"just under a minute it still counts",
         {end_at(0, true, 1), end_at(1, true, 2), end_at(2, true, 3), end_at(59'999, false, 4)}},
        {"the window slides: the oldest ends drop out one by one",
         {end_at(0, true, 1), end_at(30'000, true, 2), end_at(40'000, true, 3), end_at(61'000, true, 3),
          end_at(65'000, false, 4)}},
        {"a restart forgets the earlier ends",
         {end_at(0, true, 1), end_at(1, true, 2), end_at(2, true, 3), end_at(3, false, 4), restart(),
          end_at(4, true, 1), end_at(5, true, 2), end_at(6, true, 3), end_at(7, false, 4)}},
    };
    // The base lies an hour after the clock's epoch, so even a minute before the first end is
    // still a positive time.
    const auto start = CrashRule::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CrashRule rule;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (step.reset) {
                rule.reset();
                continue;
            }
            const auto decision = rule.on_end(start + milliseconds(step.at));
            EXPECT_EQ(decision.reload, step.reload);
            EXPECT_EQ(decision.within_window, step.within_window);
        }
    }
}

}  // namespace
}  // namespace veriv::app
