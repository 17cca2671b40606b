// The push-to-talk combination: its parsed form and the parser of the combination string
// (modifier words and one key or mouse-button name joined by "+", any letter case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "keys/key_table.h"

namespace veriv::ptt {

// Windows virtual-key codes are the key identity of combinations on every platform.
namespace vk = keys::vk;

enum class MouseButton : std::uint8_t { left, right, middle, x_button_1, x_button_2 };

struct Keyboard {
    std::uint16_t vk;
    friend bool operator==(Keyboard, Keyboard) = default;
};

struct Mouse {
    MouseButton button;  // only middle, x_button_1 or x_button_2 in a combination
    friend bool operator==(Mouse, Mouse) = default;
};

using MainInput = std::variant<Keyboard, Mouse>;

struct KeyCombo {
    MainInput key;
    bool requires_ctrl = false;
    bool requires_shift = false;
    bool requires_alt = false;
    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// One input name, in any letter case; mouse names are tried before keyboard names.
std::optional<MainInput> lookup_input_name(std::string_view name);

// Parses a combination string; nothing when it designates no main input.
std::optional<KeyCombo> parse_key_combo(std::string_view combination);

// Readable form for the log, e.g. "Keyboard(0xC0) requires_ctrl=true requires_shift=false
// requires_alt=false".
std::string describe(const KeyCombo& combo);

}  // namespace veriv::ptt
