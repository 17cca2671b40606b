#pragma once

#include <span>
#include <string_view>

namespace veriv::app {

// One file compiled into the executable: its path (beginning with "/"), Content-Type and Brotli bytes.
struct EmbeddedDocument {
    std::string_view path;
    std::string_view content_type;
    std::span<const unsigned char> compressed;
};

}  // namespace veriv::app

// Tables generated at build time by tools/embed-documents.
namespace veriv::generated {
std::span<const veriv::app::EmbeddedDocument> client_documents();
std::span<const veriv::app::EmbeddedDocument> bridge_documents();
}  // namespace veriv::generated
