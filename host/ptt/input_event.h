// One keyboard or mouse-button event of the desktop, as every input source hands it to the listener.
#pragma once

#include <cstdint>

#include "ptt/key_combo.h"

namespace veriv::ptt {

enum class InputKind : std::uint8_t { key_press, key_release, button_press, button_release };

struct InputEvent {
    InputKind kind;
    std::uint16_t vk = 0;                    // key events: Windows virtual-key code, 0 when unknown
    MouseButton button = MouseButton::left;  // button events
};

}  // namespace veriv::ptt
