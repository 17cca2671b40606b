/*
 * Turns shortcut text into modifier bits and one canonical key name, so that different spellings
 * of the same shortcut compare equal. The parser cuts the text at each "+", tries every part as a
 * modifier first and otherwise as the key. Key parts go through a few pattern rules and then a
 * table of names. The first problem ends the parse with an error text that quotes the whole input.
 */
#include "commands/facilities/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace veriv::commands::facilities {

namespace {

// `tolower` needs the unsigned value, since a negative char is outside its range.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Several spellings share one bit, so "Ctrl+Control+A" sets Control just once. Parts are lowered
// before the search, so an entry with a capital letter would never match.
const std::vector<std::pair<std::string_view, unsigned>> kModifiers{
    {"shift", Accelerator::Shift},
    {"control", Accelerator::Control},
    {"ctrl", Accelerator::Control},
    {"commandorcontrol", Accelerator::Control},
    {"commandorctrl", Accelerator::Control},
    {"cmdorctrl", Accelerator::Control},
    {"cmdorcontrol", Accelerator::Control},
    {"alt", Accelerator::Alt},
    {"option", Accelerator::Alt},
    {"super", Accelerator::Super},
    {"meta", Accelerator::Super},
    {"command", Accelerator::Super},
    {"cmd", Accelerator::Super},
};

// Other spellings of named keys → canonical name.
const std::vector<std::pair<std::string_view, std::string_view>> kNamedKeys{
    {"space", "Space"},
    {"tab", "Tab"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"up", "Up"},
    {"arrowup", "Up"},
    {"down", "Down"},
    {"arrowdown", "Down"},
    {"left", "Left"},
    {"arrowleft", "Left"},
    {"right", "Right"},
    {"arrowright", "Right"},
    {"minus", "Minus"},
    {"-", "Minus"},
    {"equal", "Equal"},
    {"=", "Equal"},
    {"comma", "Comma"},
    {",", "Comma"},
    {"period", "Period"},
    {".", "Period"},
    {"slash", "Slash"},
    {"/", "Slash"},
    {"backslash", "Backslash"},
    {"\\", "Backslash"},
    {"semicolon", "Semicolon"},
    {";", "Semicolon"},
    {"quote", "Quote"},
    {"'", "Quote"},
    {"backquote", "Backquote"},
    {"`", "Backquote"},
    {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"},
    {"bracketright", "BracketRight"},
    {"]", "BracketRight"},
    {"printscreen", "PrintScreen"},
    {"scrolllock", "ScrollLock"},
    {"pause", "Pause"},
    {"numpadadd", "NumpadAdd"},
    {"numpadsubtract", "NumpadSubtract"},
    {"numpadmultiply", "NumpadMultiply"},
    {"numpaddivide", "NumpadDivide"},
    {"numpaddecimal", "NumpadDecimal"},
    {"numpadenter", "NumpadEnter"},
};

// Answers an empty string for an unknown key, which the parser turns into its error. The length
// tests come first in each rule, so the indexed character exists.
std::string canonical_key(std::string_view part) {
    const auto name = lower(part);
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    }
    // Exactly one letter may follow: "KeyK" becomes "K", while "Key1" matches no rule and ends up
    // unknown.
    if (name.size() == 4 && name.starts_with("key") && std::isalpha(static_cast<unsigned char>(name[3]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[3]))));
    }
    if (name.size() == 6 && name.starts_with("digit") && std::isdigit(static_cast<unsigned char>(name[5]))) {
        return std::string(1, name[5]);
    }
    // Numpad digits keep their prefix, so "Numpad3" and "3" stay different keys, whereas "Digit3"
    // and "3" are the same one.
    if (name.size() == 7 && name.starts_with("numpad") && std::isdigit(static_cast<unsigned char>(name[6]))) {
        return "Numpad" + std::string(1, name[6]);
    }
    // At most two digits reach `stoi`, so it can neither overflow nor find nothing to read. "F05"
    // becomes "F5"; "F0" and "F25" fail the range, match no table entry and are unknown.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 24) {
            return "F" + std::to_string(number);
        }
    }
    for (const auto& [spelling, canonical] : kNamedKeys) {
        if (spelling == name) {
            return std::string(canonical);
        }
    }
    return {};
}

}  // namespace

// "CommandOrControl+Shift+M" gives modifiers 2 | 1 = 3 and key "M". The order of parts does not
// matter: "M+Shift" equals "Shift+M".
std::variant<Accelerator, std::string> parse_accelerator(std::string_view text) {
    Accelerator accelerator;
    bool has_key = false;
    std::string_view rest = text;
    while (true) {
        // "+" itself is a key only as the last part ("Ctrl++" is not supported; use "Equal" with Shift).
        const auto plus = rest.find('+');
        const auto part = rest.substr(0, plus);
        // Catches empty text, a leading "+" and two in a row. After a trailing "+" the rest is
        // empty, so that case is caught here on the next pass.
        if (part.empty()) {
            return "invalid shortcut \"" + std::string(text) + "\": empty part";
        }
        const auto name = lower(part);
        const auto modifier = std::find_if(kModifiers.begin(), kModifiers.end(),
                                           [&](const auto& entry) { return entry.first == name; });
        if (modifier != kModifiers.end()) {
            accelerator.modifiers |= modifier->second;
        } else {
            // Tested before the key is resolved, so "A+foo" is reported as a second key and not as
            // an unknown one.
            if (has_key) {
                return "invalid shortcut \"" + std::string(text) + "\": more than one key";
            }
            accelerator.key = canonical_key(part);
            if (accelerator.key.empty()) {
                return "invalid shortcut \"" + std::string(text) + "\": unknown key \"" + std::string(part) +
                       "\"";
            }
            has_key = true;
        }
        if (plus == std::string_view::npos) {
            break;
        }
        rest = rest.substr(plus + 1);
    }
    // Reached with modifiers alone, as in "Ctrl+Shift".
    if (!has_key) {
        return "invalid shortcut \"" + std::string(text) + "\": no key";
    }
    return accelerator;
}

}  // namespace veriv::commands::facilities
