/*
 * Trims and upper-cases UTF-8 text so that parts of a combination string can be compared with
 * ASCII names. Both functions step through the text with decode_at(), which takes at least one
 * byte each time, so they end on malformed input too.
 */
#include "ptt/name_text.hpp"

#include <array>
#include <cstdint>

namespace veriv::ptt {
namespace {

struct DecodedCharacter {
    char32_t code_point;
    std::size_t length;  // bytes taken from the text
};

// Above anything four bytes can encode here (at most 21 bits), so it matches neither a space nor a
// table entry.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence; a malformed byte decodes as kInvalid of length 1.
DecodedCharacter decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {kInvalid, 1};
    }
    // A sequence cut off by the end of the text is malformed; this test also keeps the loop below
    // inside the text.
    if (at + length > text.size()) {
        return {kInvalid, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {kInvalid, 1};
        }
        // Each continuation byte adds six bits: C5 BF starts with 5, and 5 << 6 | 0x3F gives
        // 0x17F, the long s.
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters outside ASCII whose upper-case form is pure ASCII (Unicode 14 full case mapping).
struct AsciiUpperCase {
    char32_t code_point;
    std::string_view upper;
};
constexpr std::array<AsciiUpperCase, 10> kAsciiUpperCases{{
    {0x00DF, "SS"},  // sharp s
    {0x0131, "I"},   // dotless i
    {0x017F, "S"},   // long s
    {0xFB00, "FF"},  // ligatures
    {0xFB01, "FI"},
    {0xFB02, "FL"},
    {0xFB03, "FFI"},
    {0xFB04, "FFL"},
    {0xFB05, "ST"},
    {0xFB06, "ST"},
}};

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto decoded = decode_at(text, begin);
        if (!is_unicode_space(decoded.code_point)) {
            break;
        }
        begin += decoded.length;
    }
    // Scan forward and remember where the last non-space character ends: UTF-8 is not decodable backwards
    // without the same care.
    std::size_t end = begin;
    // For " a b " begin is 1 and end stops at 4, giving "a b": the inner space is taken in by the
    // character after it. Text of white space alone leaves end at begin and gives an empty view.
    for (std::size_t at = begin; at < text.size();) {
        const auto decoded = decode_at(text, at);
        at += decoded.length;
        if (!is_unicode_space(decoded.code_point)) {
            end = at;
        }
    }
    // The result points into the caller's text, which must outlive it.
    return text.substr(begin, end - begin);
}

std::optional<std::string> upper_case_for_names(std::string_view text) {
    std::string upper;
    upper.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode_at(text, at);
        at += decoded.length;
        const char32_t c = decoded.code_point;
        if (c < 0x80) {
            upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
            continue;
        }
        bool mapped = false;
        for (const auto& entry : kAsciiUpperCases) {
            if (entry.code_point == c) {
                upper.append(entry.upper);
                mapped = true;
                break;
            }
        }
        // kInvalid ends here as well, so malformed text gives nothing.
        if (!mapped) {
            return std::nullopt;
        }
    }
    return upper;
}

}  // namespace veriv::ptt
