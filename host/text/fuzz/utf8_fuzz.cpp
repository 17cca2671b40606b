// Arbitrary bytes through the UTF-8 checks: lossy decoding always gives valid UTF-8 and leaves valid text as
// it is, and trimming valid text gives a valid part of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = veriv::text::is_valid_utf8(bytes);
    const auto decoded = veriv::text::decode_utf8_lossy(bytes);
    if (!veriv::text::is_valid_utf8(decoded) || (valid && decoded != bytes)) {
        std::abort();
    }
    const auto trimmed = veriv::text::trim_unicode_space(decoded);
    if (!veriv::text::is_valid_utf8(trimmed) || decoded.find(trimmed) == std::string::npos) {
        std::abort();
    }
    return 0;
}
