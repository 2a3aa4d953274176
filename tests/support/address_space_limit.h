#pragma once
// Runs a check in a forked child whose address space is capped, so that an allocation
// sized by a damaged header fails the child instead of passing unnoticed.
#include <cstddef>
#include <functional>

// Sanitizer builds reserve terabytes of shadow memory and cannot run under a cap; there
// the body runs in-process without one.
bool AddressSpaceLimitApplies();

// True when body returned true in a child limited to `bytes` of address space.
bool RunUnderAddressSpaceLimit(size_t bytes, const std::function<bool()>& body);
