#pragma once

namespace veriv::testing {

// Heap allocations made through the global operator new since the program started. Only programs that
// link allocation_counter.cpp (which replaces the global allocator) count; keep them separate executables.
long allocation_count();

}  // namespace veriv::testing
