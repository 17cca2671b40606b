#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace veriv::commands::facilities {

// A global shortcut: modifiers plus one key, by the key table's name ("A", "7", "F5", "Space", "Numpad3").
struct Accelerator {
    enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };
    unsigned modifiers = 0;
    std::string key;

    bool operator==(const Accelerator&) const = default;
    auto operator<=>(const Accelerator&) const = default;
};

// Parses "CommandOrControl+Shift+M", "alt+F4", "Ctrl+KeyK", "Super+Digit1": modifier words and one key of the
// key table joined by "+", case-insensitive. CommandOrControl means Control here. Answers the error text when
// it is not one.
std::variant<Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace veriv::commands::facilities
