// Fuzzes RncUnpack. The input is an RNC block; its signature, packed size and packed CRC
// are made right and its unpacked size bounded, so that mutations reach the decoder. A
// block that decodes must decode again to the same bytes in place, and a wrong unpacked
// CRC, once set right, must turn into success.
#include "engine/shell/data/rnc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMaxUnpackedSize = 1u << 18;

void PutBigEndian(uint8_t* at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    at[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
  }
}

uint32_t GetBigEndian32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Bytes too short for a header, or too long for the limit, only meet the header checks.
void UnpackAsGiven(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> src(data, data + size);
  std::vector<uint8_t> dst(64);
  Require(RncUnpack(src.data(), src.size(), dst.data(), dst.size()) <= 64);
}

void CheckInPlace(const std::vector<uint8_t>& block, const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> buffer(std::max(block.size(), expected.size()));
  std::copy(block.begin(), block.end(), buffer.begin());
  const int32_t result = RncUnpack(buffer.data(), block.size(), buffer.data(), expected.size());
  Require(result == static_cast<int32_t>(expected.size()));
  Require(std::equal(expected.begin(), expected.end(), buffer.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRncHeaderSize || size - kRncHeaderSize > kRncMaxPackedSize) {
    UnpackAsGiven(data, size);
    return 0;
  }
  std::vector<uint8_t> block(data, data + size);
  std::memcpy(block.data(), "RNC", 3);
  const uint32_t unpackedSize = GetBigEndian32(block.data() + 4) % (kMaxUnpackedSize + 1);
  const uint32_t packedSize = static_cast<uint32_t>(size - kRncHeaderSize);
  PutBigEndian(block.data() + 4, unpackedSize, 4);
  PutBigEndian(block.data() + 8, packedSize, 4);
  PutBigEndian(block.data() + 14, RncCrc16(block.data() + kRncHeaderSize, packedSize), 2);

  std::vector<uint8_t> dst(unpackedSize);
  int32_t result = RncUnpack(block.data(), block.size(), dst.data(), dst.size());
  if (result == kRncUnpackedCrcMismatch) {
    PutBigEndian(block.data() + 12, RncCrc16(dst.data(), dst.size()), 2);
    std::vector<uint8_t> again(unpackedSize);
    result = RncUnpack(block.data(), block.size(), again.data(), again.size());
    Require(result == static_cast<int32_t>(unpackedSize) && again == dst);
  }
  if (result > 0) {
    CheckInPlace(block, dst);
  }
  return 0;
}
