// The upper-casing used to compare combination parts with input names and modifier words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veriv::ptt {

// Upper-cases UTF-8 text by Unicode's full case mapping, as far as that matters for comparing with the
// input names and modifier words, which are all ASCII. Answers nothing when the upper-cased text would hold
// a character outside ASCII (or the text is not UTF-8): such text can never equal a name.
std::optional<std::string> upper_case_for_names(std::string_view text);

}  // namespace veriv::ptt
