/*
 * Computes SipHash-1-3 by feeding 8-byte blocks into a four-word state, then a last block made of
 * the remaining bytes and the length. The order of operations is set by the algorithm, and any
 * change alters the results.
 */
#include "machine_id/siphash.h"

#include <bit>

namespace veriv::machine_id {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t little_endian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast to unsigned char prevents sign extension, which would set all higher bits for
        // bytes from 0x80. Missing bytes of a short block stay zero.
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const size_t whole = bytes.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        s.compress(little_endian(bytes.substr(i, 8)));
    }
    // At most 7 bytes remain, so the top byte is free for the length modulo 256. For 55 bytes, 48
    // go through the loop, 7 land here and the top byte is 55. Empty input still gets this block.
    s.compress(little_endian(bytes.substr(whole)) | (static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56));
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace veriv::machine_id
