// Any line a page or the host may log through the secret filter: it ends, never reads past the line, and
// keeps a line without a secret's name, a bearer word or a web token's start as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "log/redaction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto kept = veriv::log::without_secrets(line);
    if (kept.find("[redacted]") == std::string::npos && kept != line) {
        std::abort();  // nothing taken out, yet something changed
    }
    return 0;
}
