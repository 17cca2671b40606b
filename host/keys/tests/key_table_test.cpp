#include "keys/key_table.h"

#include <map>
#include <string>

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace veriv::keys {
namespace {

TEST(KeyTable, NoSpellingNamesTwoKeysInOneGrammar) {
    for (const auto grammar : {combination, accelerator}) {
        std::map<std::string, std::string_view> owners;
        for (const auto& key : key_table()) {
            if ((key.grammars & grammar) == 0) {
                continue;
            }
            std::vector<std::string_view> spellings{key.name};
            for (const auto& alias : key.aliases) {
                if (!alias.text.empty() && (alias.grammars & grammar) != 0) {
                    spellings.push_back(alias.text);
                }
            }
            for (const auto spelling : spellings) {
                std::string lower(spelling);
                for (auto& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const auto [it, added] = owners.emplace(lower, key.name);
                EXPECT_TRUE(added) << '"' << spelling << "\" names " << it->second << " and " << key.name;
            }
        }
    }
}

struct KeyCodes {
    std::string_view name;
    std::uint16_t vk;
    std::uint32_t keysym;
};

// The X keysym and the Windows virtual-key code of each key, from X11's headers and the VK_ names.
const KeyCodes kExpectedCodes[] = {
    {"Space", 0x20, XK_space},                 // VK_SPACE
    {"Backquote", 0xC0, XK_grave},             // VK_OEM_3
    {"Tab", 0x09, XK_Tab},                     // VK_TAB
    {"Escape", 0x1B, XK_Escape},               // VK_ESCAPE
    {"Enter", 0x0D, XK_Return},                // VK_RETURN
    {"Backspace", 0x08, XK_BackSpace},         // VK_BACK
    {"Delete", 0x2E, XK_Delete},               // VK_DELETE
    {"Insert", 0x2D, XK_Insert},               // VK_INSERT
    {"Home", 0x24, XK_Home},                   // VK_HOME
    {"End", 0x23, XK_End},                     // VK_END
    {"PageUp", 0x21, XK_Prior},                // VK_PRIOR
    {"PageDown", 0x22, XK_Next},               // VK_NEXT
    {"Up", 0x26, XK_Up},                       // VK_UP
    {"Down", 0x28, XK_Down},                   // VK_DOWN
    {"Left", 0x25, XK_Left},                   // VK_LEFT
    {"Right", 0x27, XK_Right},                 // VK_RIGHT
    {"CapsLock", 0x14, XK_Caps_Lock},          // VK_CAPITAL
    {"NumLock", 0x90, XK_Num_Lock},            // VK_NUMLOCK
    {"ScrollLock", 0x91, XK_Scroll_Lock},      // VK_SCROLL
    {"PrintScreen", 0x2C, XK_Print},           // VK_SNAPSHOT
    {"Pause", 0x13, XK_Pause},                 // VK_PAUSE
    {"Minus", 0xBD, XK_minus},                 // VK_OEM_MINUS
    {"Equal", 0xBB, XK_equal},                 // VK_OEM_PLUS
    {"Comma", 0xBC, XK_comma},                 // VK_OEM_COMMA
    {"Period", 0xBE, XK_period},               // VK_OEM_PERIOD
    {"Slash", 0xBF, XK_slash},                 // VK_OEM_2
    {"Backslash", 0xDC, XK_backslash},         // VK_OEM_5
    {"Semicolon", 0xBA, XK_semicolon},         // VK_OEM_1
    {"Quote", 0xDE, XK_apostrophe},            // VK_OEM_7
    {"BracketLeft", 0xDB, XK_bracketleft},     // VK_OEM_4
    {"BracketRight", 0xDD, XK_bracketright},   // VK_OEM_6
    {"NumpadMultiply", 0x6A, XK_KP_Multiply},  // VK_MULTIPLY
    {"NumpadAdd", 0x6B, XK_KP_Add},            // VK_ADD
    {"NumpadSubtract", 0x6D, XK_KP_Subtract},  // VK_SUBTRACT
    {"NumpadDecimal", 0x6E, XK_KP_Decimal},    // VK_DECIMAL
    {"NumpadDivide", 0x6F, XK_KP_Divide},      // VK_DIVIDE
    {"NumpadEnter", 0x0D, XK_KP_Enter},        // VK_RETURN, extended
    {"ShiftLeft", 0xA0, XK_Shift_L},           // VK_LSHIFT
    {"ShiftRight", 0xA1, XK_Shift_R},          // VK_RSHIFT
    {"ControlLeft", 0xA2, XK_Control_L},       // VK_LCONTROL
    {"ControlRight", 0xA3, XK_Control_R},      // VK_RCONTROL
    {"AltLeft", 0xA4, XK_Alt_L},               // VK_LMENU
    {"AltRight", 0xA5, XK_Alt_R},              // VK_RMENU
};

const Key* by_name(std::string_view name) {
    for (const auto& key : key_table()) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

TEST(KeyTable, GivesEachNamedKeyItsCodes) {
    for (const auto& expected : kExpectedCodes) {
        SCOPED_TRACE(std::string(expected.name));
        const auto* key = by_name(expected.name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->vk, expected.vk);
        EXPECT_EQ(key->keysym, expected.keysym);
    }
}

TEST(KeyTable, GivesTheRunsOfLettersDigitsFunctionKeysAndKeypadDigitsTheirCodes) {
    struct Run {
        char first_symbol;
        int count;
        std::string prefix;  // of the name
        std::uint16_t first_vk;
        std::uint32_t first_keysym;
    };
    const Run runs[] = {
        {'A', 26, "", 0x41, XK_a},
        {'0', 10, "", 0x30, XK_0},
        {'0', 10, "Numpad", 0x60, XK_KP_0},
    };
    for (const auto& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            const auto name = run.prefix + static_cast<char>(run.first_symbol + i);
            SCOPED_TRACE(name);
            const auto* key = by_name(name);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->vk, run.first_vk + i);
            EXPECT_EQ(key->keysym, run.first_keysym + static_cast<std::uint32_t>(i));
        }
    }
    for (int number = 1; number <= 24; ++number) {
        const auto name = "F" + std::to_string(number);
        SCOPED_TRACE(name);
        const auto* key = by_name(name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->vk, 0x70 + number - 1);
        EXPECT_EQ(key->keysym, static_cast<std::uint32_t>(XK_F1 + number - 1));
    }
    EXPECT_EQ(key_table().size(), std::size(kExpectedCodes) + 26 + 10 + 10 + 24);
}

struct LookupCase {
    std::string_view text;
    Grammar grammar;
    const char* key;  // nullptr: no key
};

TEST(FindKey, ComparesWithoutLetterCaseWithinTheGrammar) {
    const LookupCase cases[] = {
        {"keya", combination, "A"},
        {"KEYA", accelerator, "A"},
        {"capslock", combination, "CapsLock"},
        {"CAPSLOCK", accelerator, "CapsLock"},
        {"NumLock", accelerator, "NumLock"},
        {"NumLock", combination, nullptr},
        {"f13", accelerator, "F13"},
        {"F13", combination, nullptr},
        {"intlbackslash", combination, "Backquote"},
        {"IntlBackslash", accelerator, nullptr},
        {"~", accelerator, "Backquote"},
        {"~", combination, nullptr},
        {"del", accelerator, "Delete"},
        {"del", combination, nullptr},
        {"!", accelerator, "1"},
        {"!", combination, nullptr},
        {" ", both, "Space"},
        {"altgr", combination, "AltRight"},
        {"ShiftLeft", accelerator, nullptr},
        {"Numpad1", combination, nullptr},
        {"", both, nullptr},
        {"Meta", both, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in grammar " + std::to_string(c.grammar));
        const auto* key = find_key(c.text, c.grammar);
        if (c.key == nullptr) {
            EXPECT_EQ(key, nullptr) << key->name;
        } else {
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->name, c.key);
        }
    }
}

TEST(KeyForKeysym, FoldsUpperCaseLettersAndKnowsAltGr) {
    EXPECT_EQ(key_for_keysym(XK_Q)->name, "Q");
    EXPECT_EQ(key_for_keysym(XK_q)->name, "Q");
    EXPECT_EQ(key_for_keysym(XK_ISO_Level3_Shift)->name, "AltRight");
    EXPECT_EQ(key_for_keysym(XK_Cyrillic_ie), nullptr);
}

TEST(KeyForVk, GivesTheFirstKeyOfACode) {
    EXPECT_EQ(key_for_vk(0x0D)->name, "Enter");
    EXPECT_EQ(key_for_vk(0x14)->name, "CapsLock");
    EXPECT_EQ(key_for_vk(0xFF), nullptr);
}

}  // namespace
}  // namespace veriv::keys
