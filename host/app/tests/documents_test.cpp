/*
 * Covers the way from a request path to a served body: finding the embedded document, unpacking it
 * and naming its content type. The tables are built in the test, so the results do not depend on
 * the real embedded pages. Compressed input is made on the spot by the brotli helper, which lets
 * the test damage it afterwards.
 */
#include "app/documents.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "app/content_type.h"

namespace veriv::app {
namespace {

// size goes in as the room available and comes out as the bytes written, so the buffer is cut to
// it; leftover zeros would otherwise follow the stream.
std::vector<unsigned char> brotli(const std::string& text) {
    size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<unsigned char> out(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

TEST(FindDocument, TriesThePathThenIndexHtmlBelowItThenTheRootIndex) {
    // Lookup is judged by path alone, so the rows can share an empty body.
    const std::vector<unsigned char> none;
    const std::vector<EmbeddedDocument> table{
        {"/index.html", "text/html", none},
        {"/overlay.html", "text/html", none},
        {"/assets/index-abc.js", "text/javascript", none},
        {"/docs/index.html", "text/html", none},
    };
    // "/docs" has no entry of its own and gets "/docs/index.html". "/rooms/42" fails both as
    // itself and with "/index.html" added, so it ends at the root page, as does a missing asset.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"/overlay.html", "/overlay.html"},
        {"overlay.html", "/overlay.html"},
        {"/assets/index-abc.js", "/assets/index-abc.js"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/rooms/42", "/index.html"},
        {"/assets/missing.js", "/index.html"},
    };
    for (const auto& [path, found] : cases) {
        SCOPED_TRACE(path);
        const auto* document = find_document(table, path);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->path, found);
    }
    // With no root index the last step has nothing to fall back on, and the answer is null.
    const std::vector<EmbeddedDocument> without_index{{"/overlay.html", "text/html", none}};
    EXPECT_EQ(find_document(without_index, "/missing"), nullptr);
}

TEST(Decompress, RestoresTheBodyAndRejectsDamage) {
    std::string body = "<!doctype html><title>Velmora Vede Veriv</title>";
    // Each round adds 11 bytes, as the Cyrillic letters take two each, plus the digits of i:
    // 73,890 bytes in all.
    for (int i = 0; i < 5000; ++i) {
        body += "Выход " + std::to_string(i);  // larger than one output buffer
    }
    auto compressed = brotli(body);
    EXPECT_EQ(decompress(compressed), body);
    // The first half is still a valid beginning, so the decoder has to notice the lacking end
    // instead of answering with partial text.
    compressed.resize(compressed.size() / 2);
    EXPECT_EQ(decompress(compressed), std::nullopt);
    const std::vector<unsigned char> garbage{1, 2, 3, 4, 5};
    EXPECT_EQ(decompress(garbage), std::nullopt);
}

TEST(ContentType, FollowsTheExtension) {
    // "style.CSS" shows that case is ignored. "/assets.d/noextension" has its only dot in a folder
    // name, which must not be taken for an extension. Unknown and absent extensions both give the
    // general binary type.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-x.js", "text/javascript; charset=utf-8"},
        {"/assets/style.CSS", "text/css; charset=utf-8"},
        {"/icon.svg", "image/svg+xml"},
        {"/logo.png", "image/png"},
        {"/sounds/join.mp3", "audio/mpeg"},
        {"/assets.d/noextension", "application/octet-stream"},
        {"/archive.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(content_type_for(path), type);
    }
}

}  // namespace
}  // namespace veriv::app
