#include "ptt/x11_keysyms.h"

#include "keys/key_table.h"

namespace veriv::ptt {

std::uint16_t vk_for_keysym(unsigned long keysym) {
    const auto* key = keys::key_for_keysym(static_cast<std::uint32_t>(keysym));
    return key != nullptr && (key->grammars & keys::combination) != 0 ? key->vk : 0;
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
