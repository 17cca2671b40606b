/*
 * Turns text such as "CTRL+F5" into a key or mouse button with required modifiers, and writes a
 * parsed combination out as text. parse_key_combo splits at plus signs, sets a flag for each
 * modifier word and passes the other parts to lookup_input_name. That function upper-cases the
 * name and tries the mouse table, the key table, the symbol ranges and the function keys in turn.
 * An unknown name travels up as an empty optional.
 */
#include "ptt/key_combo.h"

#include <cstdio>

#include "ptt/name_case.h"
#include "text/utf8.h"

namespace veriv::ptt {
namespace {

// The name must be in upper case, because find_in compares it exactly with text that is already
// upper-cased.
struct NamedInput {
    std::string_view name;
    MainInput input;
};

// The left and right buttons have no entry, so a combination cannot name them.
constexpr NamedInput kMouseNames[] = {
    {"MOUSE3", Mouse{MouseButton::middle}},           {"MOUSEMIDDLE", Mouse{MouseButton::middle}},
    {"MIDDLEMOUSE", Mouse{MouseButton::middle}},      {"MOUSE4", Mouse{MouseButton::x_button_1}},
    {"XBUTTON1", Mouse{MouseButton::x_button_1}},     {"MOUSEBACK", Mouse{MouseButton::x_button_1}},
    {"MOUSE5", Mouse{MouseButton::x_button_2}},       {"XBUTTON2", Mouse{MouseButton::x_button_2}},
    {"MOUSEFORWARD", Mouse{MouseButton::x_button_2}},
};

// Named keys besides the letter, digit and function-key ranges, which keyed_range() covers.
constexpr NamedInput kKeyNames[] = {
    {" ", Keyboard{vk::kSpace}},
    {"SPACE", Keyboard{vk::kSpace}},
    {"`", Keyboard{vk::kBackQuote}},
    {"BACKQUOTE", Keyboard{vk::kBackQuote}},
    // Names the key left of 1, as browsers do on some layouts; not the extra key of ISO keyboards.
    {"INTLBACKSLASH", Keyboard{vk::kBackQuote}},
    {"TAB", Keyboard{0x09}},
    {"ESC", Keyboard{0x1B}},
    {"ESCAPE", Keyboard{0x1B}},
    {"ENTER", Keyboard{0x0D}},
    {"RETURN", Keyboard{0x0D}},
    {"BACKSPACE", Keyboard{0x08}},
    {"DELETE", Keyboard{0x2E}},
    {"INSERT", Keyboard{0x2D}},
    {"HOME", Keyboard{0x24}},
    {"END", Keyboard{0x23}},
    {"PAGEUP", Keyboard{0x21}},
    {"PAGEDOWN", Keyboard{0x22}},
    {"UP", Keyboard{0x26}},
    {"ARROWUP", Keyboard{0x26}},
    {"DOWN", Keyboard{0x28}},
    {"ARROWDOWN", Keyboard{0x28}},
    {"LEFT", Keyboard{0x25}},
    {"ARROWLEFT", Keyboard{0x25}},
    {"RIGHT", Keyboard{0x27}},
    {"ARROWRIGHT", Keyboard{0x27}},
    {"CAPSLOCK", Keyboard{0x14}},
    {"ALTLEFT", Keyboard{vk::kLeftAlt}},
    {"ALTGR", Keyboard{vk::kRightAlt}},
    {"ALTRIGHT", Keyboard{vk::kRightAlt}},
    {"SHIFTLEFT", Keyboard{vk::kLeftShift}},
    {"SHIFTRIGHT", Keyboard{vk::kRightShift}},
    {"CONTROLLEFT", Keyboard{vk::kLeftControl}},
    {"CONTROLRIGHT", Keyboard{vk::kRightControl}},
};

std::optional<MainInput> find_in(std::string_view upper, const auto& table) {
    for (const auto& entry : table) {
        if (entry.name == upper) {
            return entry.input;
        }
    }
    return std::nullopt;
}

// Ranges of names that map onto consecutive virtual-key codes: an optional prefix and one symbol.
struct KeyedRange {
    std::string_view prefix;
    char first;
    char last;
    std::uint16_t first_vk;
};
// The code is first_vk plus the distance from first: "KEYC" gives 0x41 + 2 = 0x43 and "7" gives
// 0x30 + 7 = 0x37.
constexpr KeyedRange kKeyedRanges[] = {
    {"", 'A', 'Z', 0x41},
    {"KEY", 'A', 'Z', 0x41},
    {"", '0', '9', 0x30},
    {"DIGIT", '0', '9', 0x30},
};

std::optional<MainInput> keyed_range(std::string_view upper) {
    for (const auto& range : kKeyedRanges) {
        // The exact length allows one symbol after the prefix, so "DIGIT12" matches no range.
        if (upper.size() == range.prefix.size() + 1 && upper.starts_with(range.prefix)) {
            const char symbol = upper.back();
            if (symbol >= range.first && symbol <= range.last) {
                return Keyboard{static_cast<std::uint16_t>(range.first_vk + (symbol - range.first))};
            }
        }
    }
    return std::nullopt;
}

// "F1" … "F12" → 0x70 … 0x7B; no leading zeros.
std::optional<MainInput> function_key(std::string_view upper) {
    // The first digit must be 1 to 9, which rules out "F0" and "F01".
    if (upper.size() < 2 || upper.size() > 3 || upper[0] != 'F' || upper[1] < '1' || upper[1] > '9') {
        return std::nullopt;
    }
    int number = upper[1] - '0';
    if (upper.size() == 3) {
        if (upper[2] < '0' || upper[2] > '9') {
            return std::nullopt;
        }
        number = number * 10 + (upper[2] - '0');
    }
    // Two digits can reach 99, so "F13" gets as far as this check and is refused here.
    if (number > 12) {
        return std::nullopt;
    }
    return Keyboard{static_cast<std::uint16_t>(0x70 + number - 1)};
}

enum class Modifier { none, ctrl, shift, alt };

// Only these plain words are modifiers. Names for one side, such as "SHIFTLEFT" or "ALTGR", are
// main keys from kKeyNames and set no flag.
Modifier modifier_word(std::string_view upper) {
    if (upper == "CTRL" || upper == "CONTROL") {
        return Modifier::ctrl;
    }
    if (upper == "SHIFT") {
        return Modifier::shift;
    }
    if (upper == "ALT") {
        return Modifier::alt;
    }
    return Modifier::none;
}

std::string_view mouse_button_name(MouseButton button) {
    switch (button) {
        case MouseButton::left:
            return "Left";
        case MouseButton::right:
            return "Right";
        case MouseButton::middle:
            return "Middle";
        case MouseButton::x_button_1:
            return "XButton1";
        case MouseButton::x_button_2:
            return "XButton2";
    }
    return "?";
}

}  // namespace

// No name fits more than one of the four steps, so their order does not change the result. "F"
// alone is the letter, since function_key needs at least two characters.
std::optional<MainInput> lookup_input_name(std::string_view name) {
    const auto upper = upper_case_for_names(name);
    if (!upper) {
        return std::nullopt;
    }
    if (auto mouse = find_in(*upper, kMouseNames)) {
        return mouse;
    }
    if (auto key = find_in(*upper, kKeyNames)) {
        return key;
    }
    if (auto key = keyed_range(*upper)) {
        return key;
    }
    return function_key(*upper);
}

// Parts may come in any order with spaces around them: "CTRL + SHIFT + F5" gives key 0x74 with two
// flags set. Modifiers without a main input give nothing.
std::optional<KeyCombo> parse_key_combo(std::string_view combination) {
    // Each non-modifier part overwrites this, even with nothing: "A+XYZ" fails although "A" is a
    // key, and "A+" fails because its last part is empty.
    std::optional<MainInput> main_input;
    // The zero key is a placeholder; it is replaced before the combination is returned.
    KeyCombo combo{Keyboard{0}};
    bool modifier_seen = false;

    std::size_t begin = 0;
    while (true) {
        const std::size_t plus = combination.find('+', begin);
        // On the last part plus is npos, and the count npos - begin is large enough that substr
        // simply runs to the end of the string.
        const auto part = text::trim_unicode_space(combination.substr(begin, plus - begin));
        const auto upper = upper_case_for_names(part);
        // A part that cannot be upper-cased is treated as a non-modifier, so its failed lookup
        // also clears the main input.
        switch (upper ? modifier_word(*upper) : Modifier::none) {
            case Modifier::ctrl:
                combo.requires_ctrl = modifier_seen = true;
                break;
            case Modifier::shift:
                combo.requires_shift = modifier_seen = true;
                break;
            case Modifier::alt:
                combo.requires_alt = modifier_seen = true;
                break;
            case Modifier::none:
                // The last non-modifier part decides, even when it is not a name.
                main_input = lookup_input_name(part);
                break;
        }
        if (plus == std::string_view::npos) {
            break;
        }
        begin = plus + 1;
    }

    // With a modifier present this step is skipped, so "CTRL+ " gives nothing: its second part is
    // trimmed to an empty name. There the key has to be written as "CTRL+SPACE".
    if (!main_input && !modifier_seen) {
        // The whole string, untrimmed: a lone space names the space bar.
        main_input = lookup_input_name(combination);
    }
    if (!main_input) {
        return std::nullopt;
    }
    combo.key = *main_input;
    return combo;
}

// For "CTRL+F5" the text is "Keyboard(0x74) requires_ctrl=true requires_shift=false
// requires_alt=false".
std::string describe(const KeyCombo& combo) {
    std::string text;
    if (const auto* key = std::get_if<Keyboard>(&combo.key)) {
        // Four hex digits need 2 + 4 characters and a terminator, 7 bytes in all; snprintf would
        // cut anything longer than the buffer.
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", key->vk);
        text = std::string("Keyboard(") + code + ")";
    } else {
        text =
            std::string("Mouse(") + std::string(mouse_button_name(std::get<Mouse>(combo.key).button)) + ")";
    }
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    text += std::string(" requires_ctrl=") + flag(combo.requires_ctrl) +
            " requires_shift=" + flag(combo.requires_shift) + " requires_alt=" + flag(combo.requires_alt);
    return text;
}

}  // namespace veriv::ptt
