/*
 * Table-driven checks of capture_entries: each row gives a screen count, the window titles and the
 * screen the program's window is on, and the whole returned list is compared, so order, indices
 * and labels are pinned together. An entry's index stays its position in the source list even when
 * the entry moves, and a screen's label shows that index plus one.
 */
#include "app/capture_sources.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

using Kind = CaptureSource::Kind;

struct EntriesCase {
    const char* title;
    int screens;
    // Blank titles keep their place in the numbering: in {"", " \t", "Чат"} the last one still
    // gets index 2.
    std::vector<std::string> windows;
    // Zero-based, like the index in a screen entry. A value past the last screen, such as 5 with
    // two screens, must give the same list as nullopt: plain labels in the original order.
    std::optional<int> window_screen;
    std::vector<CaptureSource> expected;
};

class CaptureEntries : public testing::TestWithParam<EntriesCase> {};

TEST_P(CaptureEntries, ListsScreensWithTheMainWindowsFirstThenWindows) {
    const auto& c = GetParam();
    EXPECT_EQ(capture_entries(c.screens, c.windows, c.window_screen), c.expected);
}

// A row's title becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureEntries,
    testing::Values(EntriesCase{"OneScreenWithTheWindow",
                                1,
                                {"game"},
                                0,
                                {{Kind::screen, 0, "Экран 1 (с окном программы)"},
                                 {Kind::window, 0, "game"}}},
                    EntriesCase{"TheWindowsScreenMovesToTheTop",
                                3,
                                {},
                                2,
                                {{Kind::screen, 2, "Экран 3 (с окном программы)"},
                                 {Kind::screen, 0, "Экран 1"},
                                 {Kind::screen, 1, "Экран 2"}}},
                    EntriesCase{"UnknownScreenKeepsTheEnginesOrder",
                                2,
                                {},
                                std::nullopt,
                                {{Kind::screen, 0, "Экран 1"}, {Kind::screen, 1, "Экран 2"}}},
                    EntriesCase{"ARowPastTheListIsUnknown",
                                2,
                                {},
                                5,
                                {{Kind::screen, 0, "Экран 1"}, {Kind::screen, 1, "Экран 2"}}},
                    EntriesCase{"BlankTitlesAreNamed",
                                0,
                                {"", " \t", "Чат"},
                                std::nullopt,
                                {{Kind::window, 0, "Окно без названия"},
                                 {Kind::window, 1, "Окно без названия"},
                                 {Kind::window, 2, "Чат"}}},
                    EntriesCase{"NothingToShow", 0, {}, 0, {}}),
    [](const testing::TestParamInfo<EntriesCase>& param) { return std::string(param.param.title); });

}  // namespace
}  // namespace veriv::app
