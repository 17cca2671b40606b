#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/embedded_document.h"

namespace veriv::app {

// Finds the document for a requested path: the path itself, else the path followed by "/index.html",
// else "/index.html". The query string and fragment are not part of the path.
const EmbeddedDocument* find_document(std::span<const EmbeddedDocument> table, std::string_view path);

// Decompresses a Brotli body; nothing when the bytes are not a valid stream.
std::optional<std::string> decompress(std::span<const unsigned char> compressed);

}  // namespace veriv::app
