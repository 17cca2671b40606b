/*
 * Feeds combination strings to parse_key_combo and checks the KeyCombo or the failure that comes
 * back, then checks the text describe builds from one. The table of cases becomes one
 * parameterised test per row, with expected values built by two small helpers. A separate test
 * runs the parser over the shared case file, turning the parsed input back into that file's names
 * before comparing.
 */
#include "ptt/key_combo.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "keys/key_table.h"
#include "testing/key_cases.h"

namespace veriv::ptt {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look inside the unnamed
// namespace, so this overload stands outside it.
void PrintTo(const KeyCombo& combo, std::ostream* out) {
    *out << describe(combo);
}

namespace {

struct ParseCase {
    std::string title;
    std::string combination;
    // nullopt means that the parser has to refuse the string.
    std::optional<KeyCombo> expected;
};

// The flags follow in the order ctrl, shift, alt: key(0x73, false, false, true) is Alt+F4.
KeyCombo key(std::uint16_t code, bool ctrl = false, bool shift = false, bool alt = false) {
    return KeyCombo{Keyboard{code}, ctrl, shift, alt};
}
KeyCombo mouse(MouseButton button) {
    return KeyCombo{Mouse{button}};
}

// The last part that is not a modifier decides the key: "A+B" gives 0x42 and "META+Q" gives Q, but
// "Q+META" fails because the later unrecognised name wins over the letter. Blanks around a part
// are dropped, so "CTRL+ " has an empty key and fails, while a lone " " matches as a whole string
// and is the space bar. Function keys count up from F1 at 0x70, which puts F12 at 0x70 + 11 =
// 0x7B. Non-ASCII text is spelled as UTF-8 bytes in hex escapes.
const ParseCase kParseCases[] = {
    {"modifiers before the letter", "CTRL+SHIFT+A", key(0x41, true, true)},
    {"modifiers in any order and case", "shift+a+Ctrl", key(0x41, true, true)},
    {"blanks around the plus signs", " Ctrl +  Shift + a ", key(0x41, true, true)},
    {"CONTROL and KEYA as synonyms", "control+Shift+keya", key(0x41, true, true)},
    {"a modifier word twice", "CTRL+ctrl+A", key(0x41, true)},
    {"alt word", "Alt+F4", key(0x73, false, false, true)},
    {"back-quote alone", "`", key(0xC0)},
    {"control and back-quote", "CTRL+`", key(0xC0, true)},
    {"BACKQUOTE and INTLBACKSLASH name the same key", "backquote", key(0xC0)},
    {"INTLBACKSLASH", "IntlBackslash", key(0xC0)},
    {"a lone space is the space bar", " ", key(0x20)},
    {"SPACE", "Space", key(0x20)},
    {"control and a space fail", "CTRL+ ", std::nullopt},
    {"MOUSE4 is the first extra button", "MOUSE4", mouse(MouseButton::x_button_1)},
    {"XBUTTON1 in lower case", "xbutton1", mouse(MouseButton::x_button_1)},
    {"MOUSE5 in mixed case", "Mouse5", mouse(MouseButton::x_button_2)},
    {"MOUSE3 is the middle button", "mouse3", mouse(MouseButton::middle)},
    {"MOUSEBACK and MOUSEFORWARD", "MouseForward", mouse(MouseButton::x_button_2)},
    {"modifiers with a mouse button", "ctrl+mouseback", KeyCombo{Mouse{MouseButton::x_button_1}, true}},
    {"MOUSE1 fails", "MOUSE1", std::nullopt},
    {"MOUSE2 fails", "mouse2", std::nullopt},
    {"F10", "F10", key(0x79)},
    {"f12 in lower case", "f12", key(0x7B)},
    {"F1", "F1", key(0x70)},
    {"F13 fails", "F13", std::nullopt},
    {"F0 fails", "F0", std::nullopt},
    {"F01 fails", "F01", std::nullopt},
    {"control alone fails", "CTRL", std::nullopt},
    {"alt and shift alone fail", "ALT+SHIFT", std::nullopt},
    {"the empty string fails", "", std::nullopt},
    {"a shifted digit fails", "CTRL+!", std::nullopt},
    {"a Cyrillic letter fails", "CTRL+\xD0\xB9", std::nullopt},
    {"a lone Cyrillic letter fails", "\xD0\xB9", std::nullopt},
    {"two letters give the second", "A+B", key(0x42)},
    {"an unrecognised name then a letter gives the letter", "META+Q", key(0x51)},
    {"a letter then an unrecognised name fails", "Q+META", std::nullopt},
    {"an empty part is unrecognised", "A+", std::nullopt},
    {"a lone plus fails", "+", std::nullopt},
    {"digits of the top row", "Digit7", key(0x37)},
    {"a digit", "ctrl+0", key(0x30, true)},
    {"other punctuation fails", "-", std::nullopt},
    {"the numeric keypad fails", "Numpad1", std::nullopt},
    {"arrow synonyms", "ArrowLeft", key(0x25)},
    {"page keys", "PageDown", key(0x22)},
    {"escape", "Esc", key(0x1B)},
    {"return", "return", key(0x0D)},
    {"a modifier key as main input", "SHIFTLEFT", key(0xA0)},
    {"AltGr", "altgr", key(0xA5)},
    {"ControlRight", "ControlRight", key(0xA3)},
    {"Unicode blanks are trimmed",
     "\xE3\x80\x80"
     "ctrl\xC2\xA0+\xE2\x80\x83"
     "a",
     key(0x41, true)},
    {"long s upper-cases to S by Unicode rules", "\xC5\xBFhift+a", key(0x41, false, true)},
    {"dotless i upper-cases to I", "\xC4\xB1nsert", key(0x2D)},
    {"a word with a foreign letter fails", "\xC3\xA9nter", std::nullopt},
    {"blanks around a lone letter", " a ", key(0x41)},
    {"two spaces fail: the whole string is looked up untrimmed", "  ", std::nullopt},
    {"a tab fails", "\t", std::nullopt},
    {"malformed UTF-8 fails", "\xFF", std::nullopt},
};

// The quotes make leading, trailing and lone blanks visible in a test's printed parameter.
void PrintTo(const ParseCase& parse_case, std::ostream* out) {
    *out << '"' << parse_case.combination << '"';
}

class ParseKeyCombo : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseKeyCombo, GivesTheCombinationOrFails) {
    const auto& param = GetParam();
    EXPECT_EQ(parse_key_combo(param.combination), param.expected);
}

// The prefix makes the suite Cases/ParseKeyCombo, so it does not collide with the plain TEST below
// that uses the same suite name.
INSTANTIATE_TEST_SUITE_P(Cases, ParseKeyCombo, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& param_info) {
                             // GoogleTest refuses names with blanks or punctuation and also
                             // duplicates, so two titles must still differ after the replacement:
                             // "F0 fails" becomes "F0_fails".
                             std::string name;
                             for (char c : param_info.param.title) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The main input by the names the shared case file uses.
std::string input_name(const MainInput& input) {
    if (const auto* key = std::get_if<Keyboard>(&input)) {
        const auto* entry = keys::key_for_vk(key->vk);
        // A code without a table entry still yields text, such as "vk 7", so a wrong parse shows
        // up as a readable mismatch instead of a null dereference.
        return entry == nullptr ? "vk " + std::to_string(key->vk) : std::string(entry->name);
    }
    // std::get throws on the wrong alternative; the keyboard case has already returned above.
    switch (std::get<Mouse>(input).button) {
        case MouseButton::middle:
            return "Mouse3";
        case MouseButton::x_button_1:
            return "Mouse4";
        case MouseButton::x_button_2:
            return "Mouse5";
        default:
            return "another button";
    }
}

TEST(ParseKeyCombo, AgreesWithTheClientOnTheSharedCases) {
    const auto cases = shared_key_cases().at("combinations");
    // Without this check an empty list would let the test pass with nothing compared.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const auto combination = c.at("combination").get<std::string>();
        SCOPED_TRACE(c.at("title").get<std::string>() + ": \"" + combination + "\"");
        const auto parsed = parse_key_combo(combination);
        // A null input marks a combination that must fail; the case's modifier fields are then not
        // read.
        if (c.at("input").is_null()) {
            EXPECT_EQ(parsed, std::nullopt);
            continue;
        }
        // The lines below dereference parsed, so a failed parse has to end the test here.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(input_name(parsed->key), c.at("input").get<std::string>());
        EXPECT_EQ(parsed->requires_ctrl, c.at("ctrl").get<bool>());
        EXPECT_EQ(parsed->requires_shift, c.at("shift").get<bool>());
        EXPECT_EQ(parsed->requires_alt, c.at("alt").get<bool>());
    }
}

// The key code appears in hexadecimal and the button by its XButton name, not the MOUSE5 spelling
// the parser accepts. The listener's "Combo parsed" log line carries the same text, so a change of
// format breaks that test too.
TEST(DescribeKeyCombo, NamesTheInputAndTheThreeFlags) {
    EXPECT_EQ(describe(key(0xC0, true)),
              "Keyboard(0xC0) requires_ctrl=true requires_shift=false requires_alt=false");
    EXPECT_EQ(describe(KeyCombo{Mouse{MouseButton::x_button_2}, false, true, true}),
              "Mouse(XButton2) requires_ctrl=false requires_shift=true requires_alt=true");
}

}  // namespace
}  // namespace veriv::ptt
