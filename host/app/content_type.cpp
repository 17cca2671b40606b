/*
 * Maps a path to a Content-Type by a linear search of a small fixed table, using the lower-cased
 * text after the last dot. Paths without a usable or known extension get the generic binary type.
 */
#include "app/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace veriv::app {

namespace {

// Keys are lower case without the dot; an upper-case key would never match. The array length is
// written out, so change it along with the entries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"wasm", "application/wasm"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string extension(path.substr(dot + 1));
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypes) {
        if (known == extension) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace veriv::app
