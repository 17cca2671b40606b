/*
 * Checks, repairs and trims UTF-8 held in byte strings, and turns paths into it and back.
 * Validation and lossy decoding share one step, which classifies the sequence at the front of the
 * remaining bytes and says how many to drop, so both agree on what is well formed. Trimming
 * compares whole encoded characters with a table and returns a view into the caller's text, which
 * must outlive it.
 */
#include "text/utf8.h"

#include <array>

namespace veriv::text {

namespace {

// UTF-8 forms of the White_Space characters.
const std::array<std::string_view, 25> kSpaces{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

size_t space_at_front(std::string_view text) {
    for (const auto space : kSpaces) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    return 0;
}

// Matching by bytes needs valid UTF-8: there a lead byte never occurs inside another character, so
// a match is a whole character.
size_t space_at_back(std::string_view text) {
    for (const auto space : kSpaces) {
        if (text.ends_with(space)) {
            return space.size();
        }
    }
    return 0;
}

// The UTF-8 sequence at the start of `bytes`: its length when well formed, else the length of its maximal
// valid prefix (at least 1), which lossy decoding replaces with one U+FFFD.
struct Sequence {
    size_t length;
    bool valid;
};

// Reads bytes[0], so `bytes` must not be empty. The lead byte sets the length and the range of the
// second byte; later bytes need only be 80 to BF.
Sequence sequence_at(std::string_view bytes) {
    const auto c = static_cast<unsigned char>(bytes[0]);
    if (c < 0x80) {
        return {1, true};
    }
    size_t length = 0;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        second_min = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        second_max = c == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        second_min = c == 0xF0 ? 0x90 : 0x80;
        second_max = c == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return {1, false};
    }
    for (size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) {
            // The text ends mid-sequence: a final E2 82 gives length 2, so both bytes become one
            // U+FFFD.
            return {k, false};
        }
        const auto next = static_cast<unsigned char>(bytes[k]);
        const bool fits = k == 1 ? next >= second_min && next <= second_max : (next & 0xC0) == 0x80;
        if (!fits) {
            // The byte that does not fit is left out, as it may start the next sequence: E2 41
            // gives length 1 and keeps the "A".
            return {k, false};
        }
    }
    return {length, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto sequence = sequence_at(bytes);
        if (!sequence.valid) {
            return false;
        }
        bytes.remove_prefix(sequence.length);
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a first estimate: a lone FF grows from one byte to three.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto sequence = sequence_at(bytes);
        if (sequence.valid) {
            out += bytes.substr(0, sequence.length);
        } else {
            out += kReplacement;
        }
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

std::string_view trim_unicode_space(std::string_view text) {
    while (const auto n = space_at_front(text)) {
        text.remove_prefix(n);
    }
    while (const auto n = space_at_back(text)) {
        text.remove_suffix(n);
    }
    return text;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace veriv::text
