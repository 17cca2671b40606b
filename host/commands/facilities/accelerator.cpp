/*
 * Turns shortcut text into an Accelerator in one walk over its "+"-separated parts. Each part is
 * lowercased and looked up among the modifier words first, and only then in the key table. The
 * loop carries the value being built and whether a key was seen; the first bad part ends the walk
 * with an error text that quotes the whole input.
 */
#include "commands/facilities/accelerator.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "keys/key_table.h"

namespace veriv::commands::facilities {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Words must be written in lowercase here, since they are compared with the lowered part. Several
// words share one bit, so "cmd+K" and "super+K" parse to equal values.
const std::vector<std::pair<std::string_view, unsigned>> kModifiers{
    {"shift", Accelerator::shift},
    {"control", Accelerator::control},
    {"ctrl", Accelerator::control},
    {"commandorcontrol", Accelerator::control},
    {"commandorctrl", Accelerator::control},
    {"cmdorctrl", Accelerator::control},
    {"cmdorcontrol", Accelerator::control},
    {"alt", Accelerator::alt},
    {"option", Accelerator::alt},
    {"super", Accelerator::super},
    {"meta", Accelerator::super},
    {"command", Accelerator::super},
    {"cmd", Accelerator::super},
};

}  // namespace

std::variant<Accelerator, std::string> parse_accelerator(std::string_view text) {
    Accelerator accelerator;
    bool has_key = false;
    std::string_view rest = text;
    while (true) {
        // "+" only separates parts, so it is never a key: "Ctrl++" fails; Shift+Equal is that key.
        const auto plus = rest.find('+');
        // Without a further "+", plus is npos and substr takes all that is left. A trailing "+" as
        // in "Ctrl+" leaves an empty rest, which the next pass refuses.
        const auto part = rest.substr(0, plus);
        if (part.empty()) {
            return "invalid shortcut \"" + std::string(text) + "\": empty part";
        }
        const auto name = lower(part);
        const auto modifier = std::find_if(kModifiers.begin(), kModifiers.end(),
                                           [&](const auto& entry) { return entry.first == name; });
        if (modifier != kModifiers.end()) {
            // Or-ing makes a repeated modifier harmless: "Ctrl+Control+K" still gives modifiers 2.
            accelerator.modifiers |= modifier->second;
        } else {
            if (has_key) {
                return "invalid shortcut \"" + std::string(text) + "\": more than one key";
            }
            const auto* key = keys::find_key(part, keys::accelerator);
            if (key == nullptr) {
                return "invalid shortcut \"" + std::string(text) + "\": unknown key \"" + std::string(part) +
                       "\"";
            }
            // The table's own name is stored, not the typed text, so spellings that lead to the
            // same entry compare equal.
            accelerator.key = key->name;
            has_key = true;
        }
        if (plus == std::string_view::npos) {
            break;
        }
        rest = rest.substr(plus + 1);
    }
    // "Ctrl+Shift" ends here with modifiers 3 and no key.
    if (!has_key) {
        return "invalid shortcut \"" + std::string(text) + "\": no key";
    }
    return accelerator;
}

}  // namespace veriv::commands::facilities
