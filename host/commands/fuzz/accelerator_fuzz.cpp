// Any accelerator text a document may register as a global shortcut: the parser ends, and an accepted
// accelerator names a key and only known modifiers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/facilities/accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace f = veriv::commands::facilities;
    const auto parsed = f::parse_accelerator(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* accelerator = std::get_if<f::Accelerator>(&parsed)) {
        constexpr unsigned kKnown =
            f::Accelerator::shift | f::Accelerator::control | f::Accelerator::alt | f::Accelerator::super;
        if (accelerator->key.empty() || (accelerator->modifiers & ~kKnown) != 0) {
            std::abort();
        }
    }
    return 0;
}
