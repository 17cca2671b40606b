// Text rules of combination strings: Unicode white-space trimming and the upper-casing used to compare names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veriv::ptt {

// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// Upper-cases UTF-8 text by Unicode's full case mapping, as far as that matters for comparing with the
// input names and modifier words, which are all ASCII. Answers nothing when the upper-cased text would hold
// a character outside ASCII: such text can never equal a name.
std::optional<std::string> upper_case_for_names(std::string_view text);

}  // namespace veriv::ptt
