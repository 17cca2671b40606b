/*
 * Upper-cases text for name comparison by walking it from the front: ASCII bytes directly, the few
 * listed characters through a table of their UTF-8 bytes. Anything else, malformed bytes included,
 * ends the walk with no result.
 */
#include "ptt/name_case.h"

namespace veriv::ptt {
namespace {

// Characters outside ASCII whose upper-case form is pure ASCII (Unicode 14 full case mapping), in UTF-8.
struct AsciiUpperCase {
    std::string_view character;
    std::string_view upper;
};
constexpr AsciiUpperCase kAsciiUpperCases[] = {
    {"\xC3\x9F", "SS"},      // sharp s
    {"\xC4\xB1", "I"},       // dotless i
    {"\xC5\xBF", "S"},       // long s
    {"\xEF\xAC\x80", "FF"},  // Latin ligatures
    {"\xEF\xAC\x81", "FI"},  {"\xEF\xAC\x82", "FL"}, {"\xEF\xAC\x83", "FFI"},
    {"\xEF\xAC\x84", "FFL"}, {"\xEF\xAC\x85", "ST"}, {"\xEF\xAC\x86", "ST"},
};

}  // namespace

std::optional<std::string> upper_case_for_names(std::string_view text) {
    std::string upper;
    // Enough for the whole result: no table entry is longer in upper case than in UTF-8, for
    // example three bytes become FFI.
    upper.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c < 0x80) {
            upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
            text.remove_prefix(1);
            continue;
        }
        bool mapped = false;
        for (const auto& entry : kAsciiUpperCases) {
            // Comparing raw bytes avoids decoding; a sequence cut off at the end matches no entry.
            if (text.starts_with(entry.character)) {
                upper.append(entry.upper);
                text.remove_prefix(entry.character.size());
                mapped = true;
                break;
            }
        }
        if (!mapped) {
            return std::nullopt;
        }
    }
    return upper;
}

}  // namespace veriv::ptt
