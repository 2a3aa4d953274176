#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> Allocations{0};
}  // namespace

int64_t HeapAllocations() { return Allocations.load(); }

// The replaced global allocation functions: a goal of "no allocation per call" is shown by
// counting every operator new of the program.
void* operator new(std::size_t bytes) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(bytes != 0 ? bytes : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
