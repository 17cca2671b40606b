/*
 * Checks the X11 translation with literal keysyms, button numbers and hand-made keyboard mappings,
 * so no X server or open display is needed. Single keysyms and buttons are tested first. The
 * keycode table tests then build on them, since the table fills its entries through the same
 * keysym lookup. An expected 0 means that a key has no code, while an X button without a
 * counterpart gives nullopt.
 */
#include "ptt/x11_keysyms.h"

#include <string>
#include <vector>

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace veriv::ptt {
namespace {

// An empty column of the mapping. The lookup finds 0 in no range and no named entry, so it gives
// code 0 and the next group gets its turn.
constexpr unsigned long kNoSymbol = 0;

struct KeysymCase {
    std::string title;
    unsigned long keysym;
    std::uint16_t vk;
};

TEST(KeysymTranslation, GivesTheVirtualKeyOfEveryNameableKey) {
    // Both letter cases share one code: XK_z gives 0x5A and XK_Q gives 0x51. F13 lies just past
    // the last function-key range, and the keypad's 1 is a different keysym from XK_1, so both
    // give 0.
    const KeysymCase cases[] = {
        {"lower-case letter", XK_a, 0x41},
        {"last letter", XK_z, 0x5A},
        {"upper-case letter", XK_Q, 0x51},
        {"digit", XK_7, 0x37},
        {"F1", XK_F1, 0x70},
        {"F12", XK_F12, 0x7B},
        {"F13 has no code", XK_F13, 0},
        {"space", XK_space, 0x20},
        {"back-quote", XK_grave, 0xC0},
        {"tab", XK_Tab, 0x09},
        {"escape", XK_Escape, 0x1B},
        {"enter", XK_Return, 0x0D},
        {"backspace", XK_BackSpace, 0x08},
        {"delete", XK_Delete, 0x2E},
        {"insert", XK_Insert, 0x2D},
        {"home", XK_Home, 0x24},
        {"end", XK_End, 0x23},
        {"page up", XK_Prior, 0x21},
        {"page down", XK_Next, 0x22},
        {"up", XK_Up, 0x26},
        {"down", XK_Down, 0x28},
        {"left", XK_Left, 0x25},
        {"right", XK_Right, 0x27},
        {"caps lock", XK_Caps_Lock, 0x14},
        {"left shift", XK_Shift_L, 0xA0},
        {"right shift", XK_Shift_R, 0xA1},
        {"left control", XK_Control_L, 0xA2},
        {"right control", XK_Control_R, 0xA3},
        {"left alt", XK_Alt_L, 0xA4},
        {"right alt", XK_Alt_R, 0xA5},
        {"AltGr", XK_ISO_Level3_Shift, 0xA5},
        {"keypad digit has no code", XK_KP_1, 0},
        {"Cyrillic letter has no code", XK_Cyrillic_ie, 0},
        {"minus has no code", XK_minus, 0},
    };
    for (const auto& keysym_case : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(keysym_case.title);
        EXPECT_EQ(vk_for_keysym(keysym_case.keysym), keysym_case.vk);
    }
}

TEST(ButtonTranslation, MapsTheFiveButtonsAndSkipsTheWheel) {
    EXPECT_EQ(button_for_x_button(1), MouseButton::left);
    EXPECT_EQ(button_for_x_button(2), MouseButton::middle);
    EXPECT_EQ(button_for_x_button(3), MouseButton::right);
    EXPECT_EQ(button_for_x_button(8), MouseButton::x_button_1);
    EXPECT_EQ(button_for_x_button(9), MouseButton::x_button_2);
    // X reports scrolling as buttons 4 to 7; 10 is the first number past the extra buttons.
    for (unsigned int wheel : {4u, 5u, 6u, 7u, 10u}) {
        SCOPED_TRACE(wheel);
        EXPECT_EQ(button_for_x_button(wheel), std::nullopt);
    }
}

TEST(KeycodeTable, TakesTheFirstGroupElseTheSecond) {
    // Keycodes 10, 11, 12 with four columns each: group 1 level 1, level 2, group 2 level 1, level 2.
    const std::vector<unsigned long> mapping = {
        XK_a,           XK_A,           kNoSymbol, kNoSymbol,  // plain Latin letter
        XK_Cyrillic_ef, XK_Cyrillic_EF, XK_a,      XK_A,       // Russian first, Latin second group
        XK_minus,       XK_underscore,  XK_minus,  XK_underscore,
    };
    // Keycode 11 is row 1, starting at index 4. Its column 0 is Cyrillic and gives 0, so column 2
    // with XK_a supplies 0x41. Keycode 12 finds minus in both groups and stays 0.
    const auto table = build_keycode_table(mapping, 10, 4);
    EXPECT_EQ(table[10], 0x41);
    EXPECT_EQ(table[11], 0x41);
    EXPECT_EQ(table[12], 0);
    // 9 and 13 are the neighbours of the three mapped keycodes; they must keep the table's initial
    // 0.
    EXPECT_EQ(table[9], 0);
    EXPECT_EQ(table[13], 0);
}

TEST(KeycodeTable, IgnoresTheThirdLevel) {
    // With five columns, XK_grave sits in column 4, which the table builder does not look at.
    // Keycode 8 therefore stays 0 although the keysym itself has a code.
    const std::vector<unsigned long> mapping = {kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol, XK_grave};
    EXPECT_EQ(build_keycode_table(mapping, 8, 5)[8], 0);
}

}  // namespace
}  // namespace veriv::ptt
