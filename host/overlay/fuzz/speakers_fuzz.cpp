// Arbitrary bytes as the names of who speaks (one a line) and as the document's answer: the script stays one
// call with an ASCII JSON literal per name (at most five) that reads back as the name, bad UTF-8 as U+FFFD;
// an answer is either refused or widths of the asked number, each within a row's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "overlay/overlay_shape.h"
#include "text/utf8.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::vector<std::string> lines_of(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
        lines.emplace_back(bytes.substr(start, end - start));
    }
    lines.emplace_back(bytes.substr(start));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veriv::overlay;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto names = lines_of(bytes);
    const std::string script = speakers_script(names);
    const std::string_view prefix = "window.showSpeakers(";
    check(script.starts_with(prefix) && script.ends_with(")"));
    for (const char c : script) {
        check(c >= 0x20 && c < 0x7f);
    }
    const auto list = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1),
                                            nullptr, false);
    const std::size_t drawn = std::min<std::size_t>(names.size(), kMaxSpeakers);
    check(list.is_array() && list.size() == drawn);
    for (std::size_t i = 0; i < drawn; ++i) {
        check(list[i].is_string() && list[i].get<std::string>() == veriv::text::decode_utf8_lossy(names[i]));
    }

    for (std::size_t count = 0; count <= kMaxSpeakers; ++count) {
        if (const auto widths = read_speaker_widths(bytes, count)) {
            check(widths->size() == count);
            for (const int width : *widths) {
                check(width >= kSpeakerHeight && width <= kSpeakerMaxWidth);
            }
        }
    }
    return 0;
}
