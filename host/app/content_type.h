#pragma once

#include <string_view>

namespace veriv::app {

// The Content-Type answered for an embedded document, chosen by the extension of its path.
std::string_view content_type_for(std::string_view path);

}  // namespace veriv::app
