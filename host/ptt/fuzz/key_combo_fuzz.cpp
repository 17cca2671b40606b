// Any combination string the client may send to start_ptt_listener: the parser ends, and what it accepts
// has a main input and describes itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ptt/key_combo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto combo = veriv::ptt::parse_key_combo(text)) {
        (void)veriv::ptt::describe(*combo);
    }
    (void)veriv::ptt::lookup_input_name(text);
    return 0;
}
