// The keyboard's keys once for the whole host: their names and other spellings, the Windows virtual-key
// code and the X keysym of each. The combination parser, the accelerator parser and the platform maps all
// read this table, so a key known to one is known to all of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace veriv::keys {

// The text forms a spelling belongs to: push-to-talk combination strings, global-shortcut accelerators,
// or both. Bit flags.
enum Grammar : std::uint8_t { combination = 1, accelerator = 2, both = combination | accelerator };

struct Spelling {
    std::string_view text;  // compared without regard to ASCII letter case
    std::uint8_t grammars = both;
};

struct Key {
    std::string_view name;  // canonical name, as accelerators are reported: "A", "7", "F5", "Backquote"
    std::uint8_t grammars;  // the forms that may name the key at all
    std::uint16_t vk;       // Windows virtual-key code
    std::uint32_t keysym;   // X keysym of the key's first level
    std::array<Spelling, 3> aliases{};  // other spellings; an empty text ends the list

    // Whether `text` names this key in `grammar` (the name itself or an alias of that grammar).
    bool named_by(std::string_view text, Grammar grammar) const;
};

std::span<const Key> key_table();

// The key `text` names in `grammar` (any ASCII letter case), or nullptr.
const Key* find_key(std::string_view text, Grammar grammar);

// The key of a Windows virtual-key code, or nullptr. A code shared by two keys gives the first listed.
const Key* key_for_vk(std::uint16_t vk);

// The key of an X keysym, or nullptr. Upper-case Latin letters and AltGr's ISO_Level3_Shift count as their
// keys' own keysyms.
const Key* key_for_keysym(std::uint32_t keysym);

// Virtual-key codes the host refers to by name: the default push-to-talk key, the space bar and the left and
// right modifier keys, which the push-to-talk listener tracks.
namespace vk {
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kBackQuote = 0xC0;
inline constexpr std::uint16_t kLeftShift = 0xA0;
inline constexpr std::uint16_t kRightShift = 0xA1;
inline constexpr std::uint16_t kLeftControl = 0xA2;
inline constexpr std::uint16_t kRightControl = 0xA3;
inline constexpr std::uint16_t kLeftAlt = 0xA4;
inline constexpr std::uint16_t kRightAlt = 0xA5;  // also AltGr
}  // namespace vk

}  // namespace veriv::keys
