/*
 * Replaces the global operator new and delete with versions over malloc and free that count
 * allocations.
 */
#include "testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}  // namespace

long veriv::testing::allocation_count() {
    return allocations.load();
}

void* operator new(std::size_t size) {
    // Counts the attempt, even if malloc then fails.
    ++allocations;
    // malloc(0) may return null, which would look like a failure.
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
