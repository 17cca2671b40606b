// Whatever the identifier's two queries print: the line rules pick a trimmed line of the output that meets
// their length and character rule, and the identifier is 16 lower-case hexadecimal digits or the failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine_id/machine_id.h"

namespace {

bool is_a_line_of(const std::string& found, std::string_view output) {
    const auto lines = veriv::machine_id::output_lines(output);
    return std::find(lines.begin(), lines.end(), found) != lines.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace id = veriv::machine_id;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first zero byte parts the UUID query's output from the adapter query's.
    const auto cut = std::min(bytes.find('\0'), bytes.size());
    const std::string uuid_output(bytes.substr(0, cut));
    const std::string mac_output(cut < bytes.size() ? bytes.substr(cut + 1) : std::string_view());

    const auto uuid = id::uuid_from_output(uuid_output);
    const auto mac = id::mac_from_output(mac_output);
    if ((!uuid.empty() &&
         (uuid.size() < 32 || uuid.find('-') == std::string::npos || !is_a_line_of(uuid, uuid_output))) ||
        (!mac.empty() &&
         (mac.size() < 17 || mac.find(':') == std::string::npos || !is_a_line_of(mac, mac_output)))) {
        std::abort();
    }
    const auto identifier = id::machine_identifier([&](const std::vector<std::string>& arguments) {
        return arguments.front() == "csproduct" ? uuid_output : mac_output;
    });
    if (const auto* text = std::get_if<std::string>(&identifier)) {
        if (text->size() != 16 || !std::all_of(text->begin(), text->end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            })) {
            std::abort();
        }
    } else if (!uuid.empty() || !mac.empty()) {
        std::abort();  // a fact was found, yet no identifier
    }
    return 0;
}
