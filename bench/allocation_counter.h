#pragma once
// Heap allocations counted by the benchmark program's own operator new (allocation_counter.cpp,
// linked into the benchmarks that report an "allocations" counter).
#include <cstdint>

// operator new calls since the program started.
int64_t HeapAllocations();
