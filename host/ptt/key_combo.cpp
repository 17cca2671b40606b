/*
 * Turns a combination string into a KeyCombo and prints one for the log. parse_key_combo() splits
 * at "+", trims and upper-cases each part, sets a flag for a modifier word and hands other parts
 * to lookup_input_name(), which searches the mouse names and then the key table. The functions
 * keep no state between calls, and a string without a usable main input yields nothing instead of
 * an error.
 */
#include "ptt/key_combo.h"

#include <cstdio>

#include "ptt/name_case.h"
#include "text/utf8.h"

namespace veriv::ptt {
namespace {

struct NamedInput {
    std::string_view name;
    MainInput input;
};

// Names must be in upper case, since find_in() compares them exactly with upper-cased text. The
// left and right buttons have no entry, which keeps them out of parsed combinations.
constexpr NamedInput kMouseNames[] = {
    {"MOUSE3", Mouse{MouseButton::middle}},           {"MOUSEMIDDLE", Mouse{MouseButton::middle}},
    {"MIDDLEMOUSE", Mouse{MouseButton::middle}},      {"MOUSE4", Mouse{MouseButton::x_button_1}},
    {"XBUTTON1", Mouse{MouseButton::x_button_1}},     {"MOUSEBACK", Mouse{MouseButton::x_button_1}},
    {"MOUSE5", Mouse{MouseButton::x_button_2}},       {"XBUTTON2", Mouse{MouseButton::x_button_2}},
    {"MOUSEFORWARD", Mouse{MouseButton::x_button_2}},
};

std::optional<MainInput> find_in(std::string_view upper, const auto& table) {
    for (const auto& entry : table) {
        if (entry.name == upper) {
            return entry.input;
        }
    }
    return std::nullopt;
}

enum class Modifier { none, ctrl, shift, alt };

// Expects upper-cased text. A word not listed here counts as a candidate for the main input.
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

// Does not trim: the caller decides whether spaces belong to the name, which parse_key_combo()
// uses for its second try.
std::optional<MainInput> lookup_input_name(std::string_view name) {
    const auto upper = upper_case_for_names(name);
    if (!upper) {
        return std::nullopt;
    }
    if (auto mouse = find_in(*upper, kMouseNames)) {
        return mouse;
    }
    if (const auto* key = keys::find_key(*upper, keys::combination)) {
        return Keyboard{key->vk};
    }
    return std::nullopt;
}

// Order is free and a modifier leaves the main input alone: "mouse4+ctrl" equals "ctrl+mouse4".
// With two main inputs the later wins, so "mouse4+mouse5" gives x_button_2.
std::optional<KeyCombo> parse_key_combo(std::string_view combination) {
    std::optional<MainInput> main_input;
    // The zero key is a placeholder that is overwritten before the combination is returned.
    KeyCombo combo{Keyboard{0}};
    bool modifier_seen = false;

    std::size_t begin = 0;
    while (true) {
        const std::size_t plus = combination.find('+', begin);
        // Without a further "+", the count is huge and substr() clamps it to the end. After a
        // trailing "+", begin equals the size, which substr() still allows, giving an empty part.
        const auto part = text::trim_unicode_space(combination.substr(begin, plus - begin));
        const auto upper = upper_case_for_names(part);
        // Text that cannot be upper-cased to ASCII takes the same path as a non-modifier, where
        // the lookup answers nothing and clears an earlier main input.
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

    if (!main_input && !modifier_seen) {
        // The whole string, untrimmed: a lone space names the space bar.
        main_input = lookup_input_name(combination);
    }
    // Modifiers alone end here: "ctrl+shift" sets two flags but names no main input.
    if (!main_input) {
        return std::nullopt;
    }
    combo.key = *main_input;
    return combo;
}

std::string describe(const KeyCombo& combo) {
    std::string text;
    if (const auto* key = std::get_if<Keyboard>(&combo.key)) {
        // The code has 16 bits, so the longest text is "0xFFFF": six characters and the terminator
        // fit in eight.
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
