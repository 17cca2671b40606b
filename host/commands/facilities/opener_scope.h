#pragma once

#include <string_view>

namespace veriv::commands::facilities {

// Whether the URL opener may hand this address to the system: schemes mailto, tel, http and https only.
bool opener_allows(std::string_view url);

}  // namespace veriv::commands::facilities
