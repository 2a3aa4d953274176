#pragma once
// The fixed-size name fields of the campaign's save slots and images.
#include <cstddef>
#include <cstring>

// Copies `name` into `field` of `bytes` bytes, cut to bytes - 1 characters, and zeroes the
// rest of the field: a saved image holds the same bytes for the same name.
inline void CopyNameField(char* field, std::size_t bytes, const char* name) {
  std::memset(field, 0, bytes);
  std::memcpy(field, name, strnlen(name, bytes - 1));
}
