/*
 * Looks up embedded files by path and unpacks their Brotli bodies. The lookup returns a pointer
 * into the caller's table, so it stays valid only as long as the table does.
 */
#include "app/documents.h"

#include <brotli/decode.h>

namespace veriv::app {

namespace {

const EmbeddedDocument* exact(std::span<const EmbeddedDocument> table, std::string_view path) {
    for (const auto& document : table) {
        if (document.path == path) {
            return &document;
        }
    }
    return nullptr;
}

}  // namespace

const EmbeddedDocument* find_document(std::span<const EmbeddedDocument> table, std::string_view path) {
    std::string key(path);
    // Table paths begin with a slash, so "app.js" is searched as "/app.js" and an empty path as
    // "/".
    if (key.empty() || key.front() != '/') {
        key.insert(key.begin(), '/');
    }
    if (const auto* found = exact(table, key)) {
        return found;
    }
    // Both "/docs" and "/docs/" become "/docs/index.html".
    const std::string with_index = (key.back() == '/' ? key : key + "/") + "index.html";
    if (const auto* found = exact(table, with_index)) {
        return found;
    }
    // Unknown paths end here, so the result is null only when the table has no "/index.html".
    return exact(table, "/index.html");
}

std::optional<std::string> decompress(std::span<const unsigned char> compressed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) {
        return std::nullopt;
    }
    std::string out;
    size_t available_in = compressed.size();
    const uint8_t* next_in = compressed.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The starting value lets the first pass run. Each pass yields at most 64 KiB, so a 150 KiB
    // body takes three.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        uint8_t buffer[64 * 1024];
        size_t available_out = sizeof buffer;
        uint8_t* next_out = buffer;
        result =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // A truncated stream stops asking for more input and fails the first test; bytes left over
    // after a complete stream fail the second.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace veriv::app
