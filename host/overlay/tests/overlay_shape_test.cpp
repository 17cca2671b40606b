/*
 * Pins down the overlay's layout arithmetic, its reading of measured row widths, and the script
 * that carries speaker names into the document. The first two tests walk tables of literal
 * expectations, and each case is traced by its own text. The third feeds hand-picked and generated
 * names to speakers_script(), cuts the argument out of the call and parses it back as JSON. The
 * tests share no state.
 */
#include "overlay/overlay_shape.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace veriv::overlay {
namespace {

TEST(OverlayShape, TheBadgeAloneKeepsItsSquareAndRowsGrowTheWindowBelowIt) {
    struct ShapeCase {
        std::string title;
        OverlayShape shape;
        std::vector<Rect> rows;
        WindowSize size;
    };
    // Rows start at y 56 and step by 28: 24 of height and a gap of 4. The window ends with the
    // last row, so five rows give 56 + 4 * 28 + 24 = 192. Its width is the widest row plus the
    // left margin of 4, but at least 56: 220 gives 224, while 30 gives only 34 and stays at 56.
    const ShapeCase cases[] = {
        {"the badge alone", {true, {}}, {}, {56, 56}},
        {"a short name keeps the square's width", {false, {30}}, {{4, 56, 30, 24}}, {56, 80}},
        {"two names, the wider one sets the width",
         {true, {100, 220}},
         {{4, 56, 100, 24}, {4, 84, 220, 24}},
         {224, 108}},
        {"five names",
         {false, {40, 40, 40, 40, 40}},
         {{4, 56, 40, 24}, {4, 84, 40, 24}, {4, 112, 40, 24}, {4, 140, 40, 24}, {4, 168, 40, 24}},
         {56, 192}},
    };
    for (const auto& shape_case : cases) {
        SCOPED_TRACE(shape_case.title);
        EXPECT_EQ(speaker_rows(shape_case.shape), shape_case.rows);
        EXPECT_EQ(window_size(shape_case.shape), shape_case.size);
    }
    EXPECT_EQ(badge_circle(), (Rect{4, 4, 48, 48}));
}

TEST(OverlayShape, TheDocumentsWidthsAreReadWithinARowsLimits) {
    struct AnswerCase {
        std::string answer;
        std::size_t count;
        std::optional<std::vector<int>> widths;
    };
    // Fractions round up, so 120.1 becomes 121, and results are held between 24 and 220. An answer
    // is refused as a whole when its length differs from the count or an element is not a number;
    // an empty array is valid for zero rows.
    const AnswerCase cases[] = {
        {"[80, 120.1]", 2, std::vector<int>{80, 121}},
        {"[0, -5, 1e9]", 3, std::vector<int>{24, 24, 220}},
        {"[]", 0, std::vector<int>{}},
        {"[80]", 2, std::nullopt},
        {"[80, 90]", 1, std::nullopt},
        {"[\"80\"]", 1, std::nullopt},
        {"{\"width\": 80}", 1, std::nullopt},
        {"", 0, std::nullopt},
        {"[80", 1, std::nullopt},
        {"[1e999]", 1, std::nullopt},
        {"[null]", 1, std::nullopt},
    };
    for (const auto& answer_case : cases) {
        SCOPED_TRACE(answer_case.answer);
        EXPECT_EQ(read_speaker_widths(answer_case.answer, answer_case.count), answer_case.widths);
    }
}

// Players name themselves: whatever bytes a name holds, the script stays one call with one ASCII JSON
// literal per name, which reads back as the name (bad UTF-8 as U+FFFD).
TEST(OverlayShape, AnyNameReachesTheDocumentAsItsOwnStringLiteral) {
    // The name with a NUL passes its length, 3 + 1 + 4 = 8, because the constructor would
    // otherwise stop at the NUL. The literal before "evil" is split since its first letter would
    // be read as another hex digit of the escape.
    const std::vector<std::string> hostile{
        "\");alert(1);(\"",
        "\\",
        "</script><script>alert(1)</script>",
        "line\nbreak",
        "\xe2\x80\xa8separator",
        std::string("nul\0byte", 8),
        "\xff\xfe bad",
        "\xd0",
        "Аня [ПК 5]",
        "\xe2\x80\xae"
        "evil",
        "'quote'",
    };
    // The fixed seed repeats the same names on each run of a given build, so a failure can be
    // reproduced.
    std::mt19937 random(2027);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    std::vector<std::vector<std::string>> lists{hostile};
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> names(static_cast<std::size_t>(1 + i % 6));
        for (auto& name : names) {
            for (int n = length(random); n > 0; --n) {
                name.push_back(static_cast<char>(byte(random)));
            }
        }
        lists.push_back(names);
    }
    for (const auto& names : lists) {
        const std::string script = speakers_script(names);
        const std::string prefix = "window.showSpeakers(";
        // These two are assertions, not expectations, because the cut below relies on both ends of
        // the call.
        ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
        ASSERT_EQ(script.back(), ')') << script;
        for (const char c : script) {
            ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "a byte outside printable ASCII in " << script;
        }
        // The length leaves out the 20 characters of the prefix and the closing parenthesis. A
        // name that broke out of its literal would make parse() throw here and fail the test.
        const auto list =
            nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
        const std::size_t drawn = std::min<std::size_t>(names.size(), kMaxSpeakers);
        ASSERT_TRUE(list.is_array());
        ASSERT_EQ(list.size(), drawn);
        for (std::size_t i = 0; i < drawn; ++i) {
            EXPECT_EQ(list[i].get<std::string>(), text::decode_utf8_lossy(names[i]));
        }
    }
}

}  // namespace
}  // namespace veriv::overlay
