#include "keys/key_table.h"

namespace veriv::keys {
namespace {

constexpr auto kAcceleratorOnly = accelerator;
constexpr auto kCombinationOnly = combination;

// One row per key: name, forms, virtual-key code, keysym, other spellings. Shifted US symbols spell their
// key in accelerators only ("Shift+!" is Shift with the 1 key); combination strings never accept them.
constexpr Key kKeys[] = {
    {"A", both, 0x41, 0x61, {{{"KeyA"}}}},
    {"B", both, 0x42, 0x62, {{{"KeyB"}}}},
    {"C", both, 0x43, 0x63, {{{"KeyC"}}}},
    {"D", both, 0x44, 0x64, {{{"KeyD"}}}},
    {"E", both, 0x45, 0x65, {{{"KeyE"}}}},
    {"F", both, 0x46, 0x66, {{{"KeyF"}}}},
    {"G", both, 0x47, 0x67, {{{"KeyG"}}}},
    {"H", both, 0x48, 0x68, {{{"KeyH"}}}},
    {"I", both, 0x49, 0x69, {{{"KeyI"}}}},
    {"J", both, 0x4A, 0x6A, {{{"KeyJ"}}}},
    {"K", both, 0x4B, 0x6B, {{{"KeyK"}}}},
    {"L", both, 0x4C, 0x6C, {{{"KeyL"}}}},
    {"M", both, 0x4D, 0x6D, {{{"KeyM"}}}},
    {"N", both, 0x4E, 0x6E, {{{"KeyN"}}}},
    {"O", both, 0x4F, 0x6F, {{{"KeyO"}}}},
    {"P", both, 0x50, 0x70, {{{"KeyP"}}}},
    {"Q", both, 0x51, 0x71, {{{"KeyQ"}}}},
    {"R", both, 0x52, 0x72, {{{"KeyR"}}}},
    {"S", both, 0x53, 0x73, {{{"KeyS"}}}},
    {"T", both, 0x54, 0x74, {{{"KeyT"}}}},
    {"U", both, 0x55, 0x75, {{{"KeyU"}}}},
    {"V", both, 0x56, 0x76, {{{"KeyV"}}}},
    {"W", both, 0x57, 0x77, {{{"KeyW"}}}},
    {"X", both, 0x58, 0x78, {{{"KeyX"}}}},
    {"Y", both, 0x59, 0x79, {{{"KeyY"}}}},
    {"Z", both, 0x5A, 0x7A, {{{"KeyZ"}}}},
    {"0", both, 0x30, 0x30, {{{"Digit0"}, {")", kAcceleratorOnly}}}},
    {"1", both, 0x31, 0x31, {{{"Digit1"}, {"!", kAcceleratorOnly}}}},
    {"2", both, 0x32, 0x32, {{{"Digit2"}, {"@", kAcceleratorOnly}}}},
    {"3", both, 0x33, 0x33, {{{"Digit3"}, {"#", kAcceleratorOnly}}}},
    {"4", both, 0x34, 0x34, {{{"Digit4"}, {"$", kAcceleratorOnly}}}},
    {"5", both, 0x35, 0x35, {{{"Digit5"}, {"%", kAcceleratorOnly}}}},
    {"6", both, 0x36, 0x36, {{{"Digit6"}, {"^", kAcceleratorOnly}}}},
    {"7", both, 0x37, 0x37, {{{"Digit7"}, {"&", kAcceleratorOnly}}}},
    {"8", both, 0x38, 0x38, {{{"Digit8"}, {"*", kAcceleratorOnly}}}},
    {"9", both, 0x39, 0x39, {{{"Digit9"}, {"(", kAcceleratorOnly}}}},
    {"F1", both, 0x70, 0xFFBE},
    {"F2", both, 0x71, 0xFFBF},
    {"F3", both, 0x72, 0xFFC0},
    {"F4", both, 0x73, 0xFFC1},
    {"F5", both, 0x74, 0xFFC2},
    {"F6", both, 0x75, 0xFFC3},
    {"F7", both, 0x76, 0xFFC4},
    {"F8", both, 0x77, 0xFFC5},
    {"F9", both, 0x78, 0xFFC6},
    {"F10", both, 0x79, 0xFFC7},
    {"F11", both, 0x7A, 0xFFC8},
    {"F12", both, 0x7B, 0xFFC9},
    {"F13", accelerator, 0x7C, 0xFFCA},
    {"F14", accelerator, 0x7D, 0xFFCB},
    {"F15", accelerator, 0x7E, 0xFFCC},
    {"F16", accelerator, 0x7F, 0xFFCD},
    {"F17", accelerator, 0x80, 0xFFCE},
    {"F18", accelerator, 0x81, 0xFFCF},
    {"F19", accelerator, 0x82, 0xFFD0},
    {"F20", accelerator, 0x83, 0xFFD1},
    {"F21", accelerator, 0x84, 0xFFD2},
    {"F22", accelerator, 0x85, 0xFFD3},
    {"F23", accelerator, 0x86, 0xFFD4},
    {"F24", accelerator, 0x87, 0xFFD5},
    {"Space", both, vk::kSpace, 0x0020, {{{" "}}}},
    // "IntlBackslash" names the key left of 1 in combinations, as browsers report it on some layouts.
    {"Backquote",
     both,
     vk::kBackQuote,
     0x0060,
     {{{"`"}, {"~", kAcceleratorOnly}, {"IntlBackslash", kCombinationOnly}}}},
    {"Tab", both, 0x09, 0xFF09},
    {"Escape", both, 0x1B, 0xFF1B, {{{"Esc"}}}},
    {"Enter", both, 0x0D, 0xFF0D, {{{"Return"}}}},
    {"Backspace", both, 0x08, 0xFF08},
    {"Delete", both, 0x2E, 0xFFFF, {{{"Del", kAcceleratorOnly}}}},
    {"Insert", both, 0x2D, 0xFF63},
    {"Home", both, 0x24, 0xFF50},
    {"End", both, 0x23, 0xFF57},
    {"PageUp", both, 0x21, 0xFF55},
    {"PageDown", both, 0x22, 0xFF56},
    {"Up", both, 0x26, 0xFF52, {{{"ArrowUp"}}}},
    {"Down", both, 0x28, 0xFF54, {{{"ArrowDown"}}}},
    {"Left", both, 0x25, 0xFF51, {{{"ArrowLeft"}}}},
    {"Right", both, 0x27, 0xFF53, {{{"ArrowRight"}}}},
    {"CapsLock", both, 0x14, 0xFFE5},
    {"NumLock", accelerator, 0x90, 0xFF7F},
    {"ScrollLock", accelerator, 0x91, 0xFF14},
    {"PrintScreen", accelerator, 0x2C, 0xFF61},
    {"Pause", accelerator, 0x13, 0xFF13},
    {"Minus", accelerator, 0xBD, 0x002D, {{{"-"}, {"_"}}}},
    {"Equal", accelerator, 0xBB, 0x003D, {{{"="}}}},
    {"Comma", accelerator, 0xBC, 0x002C, {{{","}, {"<"}}}},
    {"Period", accelerator, 0xBE, 0x002E, {{{"."}, {">"}}}},
    {"Slash", accelerator, 0xBF, 0x002F, {{{"/"}, {"?"}}}},
    {"Backslash", accelerator, 0xDC, 0x005C, {{{"\\"}, {"|"}}}},
    {"Semicolon", accelerator, 0xBA, 0x003B, {{{";"}, {":"}}}},
    {"Quote", accelerator, 0xDE, 0x0027, {{{"'"}, {"\""}}}},
    {"BracketLeft", accelerator, 0xDB, 0x005B, {{{"["}, {"{"}}}},
    {"BracketRight", accelerator, 0xDD, 0x005D, {{{"]"}, {"}"}}}},
    {"Numpad0", accelerator, 0x60, 0xFFB0},
    {"Numpad1", accelerator, 0x61, 0xFFB1},
    {"Numpad2", accelerator, 0x62, 0xFFB2},
    {"Numpad3", accelerator, 0x63, 0xFFB3},
    {"Numpad4", accelerator, 0x64, 0xFFB4},
    {"Numpad5", accelerator, 0x65, 0xFFB5},
    {"Numpad6", accelerator, 0x66, 0xFFB6},
    {"Numpad7", accelerator, 0x67, 0xFFB7},
    {"Numpad8", accelerator, 0x68, 0xFFB8},
    {"Numpad9", accelerator, 0x69, 0xFFB9},
    {"NumpadMultiply", accelerator, 0x6A, 0xFFAA},
    {"NumpadAdd", accelerator, 0x6B, 0xFFAB},
    {"NumpadSubtract", accelerator, 0x6D, 0xFFAD},
    {"NumpadDecimal", accelerator, 0x6E, 0xFFAE},
    {"NumpadDivide", accelerator, 0x6F, 0xFFAF},
    // Windows reports the keypad's Enter as Enter with an extended-key flag.
    {"NumpadEnter", accelerator, 0x0D, 0xFF8D},
    // Single modifier keys: a combination may name one (it never opens the microphone); accelerators
    // use the modifier words instead.
    {"ShiftLeft", combination, vk::kLeftShift, 0xFFE1},
    {"ShiftRight", combination, vk::kRightShift, 0xFFE2},
    {"ControlLeft", combination, vk::kLeftControl, 0xFFE3},
    {"ControlRight", combination, vk::kRightControl, 0xFFE4},
    {"AltLeft", combination, vk::kLeftAlt, 0xFFE9},
    {"AltRight", combination, vk::kRightAlt, 0xFFEA, {{{"AltGr"}}}},
};

constexpr std::uint32_t kUpperA = 0x41;
constexpr std::uint32_t kUpperZ = 0x5A;
constexpr std::uint32_t kLowerCaseOffset = 0x20;
constexpr std::uint32_t kIsoLevel3Shift = 0xFE03;  // AltGr on most layouts

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Key::named_by(std::string_view text, Grammar grammar) const {
    if ((grammars & grammar) == 0) {
        return false;
    }
    if (same_ignoring_case(text, name)) {
        return true;
    }
    for (const auto& alias : aliases) {
        if (alias.text.empty()) {
            break;
        }
        if ((alias.grammars & grammar) != 0 && same_ignoring_case(text, alias.text)) {
            return true;
        }
    }
    return false;
}

std::span<const Key> key_table() {
    return kKeys;
}

const Key* find_key(std::string_view text, Grammar grammar) {
    for (const auto& key : kKeys) {
        if (key.named_by(text, grammar)) {
            return &key;
        }
    }
    return nullptr;
}

const Key* key_for_vk(std::uint16_t vk) {
    for (const auto& key : kKeys) {
        if (key.vk == vk) {
            return &key;
        }
    }
    return nullptr;
}

const Key* key_for_keysym(std::uint32_t keysym) {
    if (keysym >= kUpperA && keysym <= kUpperZ) {
        keysym += kLowerCaseOffset;
    } else if (keysym == kIsoLevel3Shift) {
        return key_for_vk(vk::kRightAlt);
    }
    for (const auto& key : kKeys) {
        if (key.keysym == keysym) {
            return &key;
        }
    }
    return nullptr;
}

}  // namespace veriv::keys
