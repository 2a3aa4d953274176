#pragma once
// The size of a file already open, leaving its position at the start.
#include <cstdint>
#include <cstdio>

inline uint64_t SizeOfOpenFile(FILE* file) {
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}
