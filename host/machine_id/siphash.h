#pragma once

#include <cstdint>
#include <string_view>

namespace veriv::machine_id {

// SipHash-1-3 (one compression round, three finalization rounds) of `bytes` under the key (k0, k1).
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

}  // namespace veriv::machine_id
