/*
 * Turns X keysyms into Windows virtual-key codes and X button numbers into mouse buttons, using
 * constant tables and no X calls. A keysym is looked up first in ranges of consecutive keys, then
 * in a list of single keys. The keycode table is built by running that lookup over the rows of a
 * keyboard mapping, where a result of 0 moves the search on to the second group.
 */
#include "ptt/x11_keysyms.h"

#include <X11/keysym.h>

namespace veriv::ptt {
namespace {

struct KeysymCode {
    unsigned long keysym;
    std::uint16_t vk;
};

constexpr KeysymCode kNamedKeysyms[] = {
    {XK_space, vk::kSpace},
    {XK_grave, vk::kBackQuote},
    {XK_Tab, 0x09},
    {XK_Escape, 0x1B},
    {XK_Return, 0x0D},
    {XK_BackSpace, 0x08},
    {XK_Delete, 0x2E},
    {XK_Insert, 0x2D},
    {XK_Home, 0x24},
    {XK_End, 0x23},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_Up, 0x26},
    {XK_Down, 0x28},
    {XK_Left, 0x25},
    {XK_Right, 0x27},
    {XK_Caps_Lock, 0x14},
    {XK_Shift_L, vk::kLeftShift},
    {XK_Shift_R, vk::kRightShift},
    {XK_Control_L, vk::kLeftControl},
    {XK_Control_R, vk::kRightControl},
    {XK_Alt_L, vk::kLeftAlt},
    {XK_Alt_R, vk::kRightAlt},
    {XK_ISO_Level3_Shift, vk::kRightAlt},  // AltGr
};

// A run of keysyms whose codes rise in step with them; both ends are included.
struct KeysymRange {
    unsigned long first;
    unsigned long last;
    std::uint16_t first_vk;
};

// Upper and lower case start at the same code, so a letter's case makes no difference.
constexpr KeysymRange kKeysymRanges[] = {
    {XK_a, XK_z, 0x41},
    {XK_A, XK_Z, 0x41},
    {XK_0, XK_9, 0x30},
    {XK_F1, XK_F12, 0x70},
};

}  // namespace

// Within a range the offset carries over: XK_F12 is 11 past XK_F1, which gives 0x70 + 11 = 0x7B.
// No named keysym lies inside a range, so searching the ranges first hides no entry.
std::uint16_t vk_for_keysym(unsigned long keysym) {
    for (const auto& range : kKeysymRanges) {
        if (keysym >= range.first && keysym <= range.last) {
            return static_cast<std::uint16_t>(range.first_vk + (keysym - range.first));
        }
    }
    for (const auto& named : kNamedKeysyms) {
        if (named.keysym == keysym) {
            return named.vk;
        }
    }
    return 0;
}

std::optional<MouseButton> button_for_x_button(unsigned int button) {
    switch (button) {
        case 1:
            return MouseButton::left;
        case 2:
            return MouseButton::middle;
        case 3:
            return MouseButton::right;
        case 8:
            return MouseButton::x_button_1;
        case 9:
            return MouseButton::x_button_2;
        default:
            return std::nullopt;
    }
}

KeycodeTable build_keycode_table(std::span<const unsigned long> keysyms, int min_keycode, int per_keycode) {
    KeycodeTable table{};
    // Both values are converted to size_t below, where a negative number would become huge.
    if (per_keycode <= 0 || min_keycode < 0) {
        return table;
    }
    const auto columns = static_cast<std::size_t>(per_keycode);
    // Columns 0 and 2 of the core mapping are level 1 of the first and second group.
    const std::size_t group_columns[] = {0, 2};
    for (std::size_t row = 0; row * columns < keysyms.size(); ++row) {
        const std::size_t keycode = static_cast<std::size_t>(min_keycode) + row;
        // Keycodes rise with the rows, so once one is past the table the rest are too.
        if (keycode >= table.size()) {
            break;
        }
        for (const std::size_t column : group_columns) {
            // With fewer than three columns, column 2 would read the next keycode's symbols. The
            // second test covers a last row that is cut short.
            if (column >= columns || row * columns + column >= keysyms.size()) {
                break;
            }
            // The first nonzero code wins; if neither group has one, the entry keeps its initial
            // 0.
            if (const auto code = vk_for_keysym(keysyms[row * columns + column])) {
                table[keycode] = code;
                break;
            }
        }
    }
    return table;
}

}  // namespace veriv::ptt
