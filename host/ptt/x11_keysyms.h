// Translation of X input to the listener's terms: keysyms to Windows virtual-key codes, X button numbers
// to mouse buttons, and the keycode table built from the server's keyboard mapping.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ptt/key_combo.h"

namespace veriv::ptt {

// Virtual-key code of a keysym, 0 when combinations cannot name it.
std::uint16_t vk_for_keysym(unsigned long keysym);

// Buttons 1 and 3 are left and right, 2 middle, 8 and 9 the extra buttons; wheel steps are no buttons.
std::optional<MouseButton> button_for_x_button(unsigned int button);

using KeycodeTable = std::array<std::uint16_t, 256>;

// keysyms: the core keyboard mapping, per_keycode columns for each keycode from min_keycode on. A keycode
// takes the code of its first-group, first-level keysym, else of its second group's, so that a layout
// such as Russian in the first group still yields the Latin letters of the key.
KeycodeTable build_keycode_table(std::span<const unsigned long> keysyms, int min_keycode, int per_keycode);

}  // namespace veriv::ptt
