#pragma once
// The world fuzzers' reader of their input: byte by byte, repeating it when it runs out.
#include <cstddef>
#include <cstdint>

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return data_[at_++ % size_]; }
  uint16_t Word() { return static_cast<uint16_t>(Next() | Next() << 8); }
  uint32_t Dword() { return Word() | static_cast<uint32_t>(Word()) << 16; }
  void Fill(void* target, std::size_t bytes) {
    auto* out = static_cast<uint8_t*>(target);
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = Next();
    }
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
