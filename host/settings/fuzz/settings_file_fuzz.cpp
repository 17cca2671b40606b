// Any content of settings.conf: only "false" (trimmed of Unicode white space) turns the close to the tray
// off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const bool off = !veriv::settings::parse_minimize_to_tray(content);
    if (off != (veriv::text::is_valid_utf8(content) && veriv::text::trim_unicode_space(content) == "false")) {
        std::abort();
    }
    return 0;
}
