// RNC-packed blocks, the packing of most game data files (levels, textures, sprite sets,
// fonts, sound and music banks, saves). Methods 1 (Huffman-coded) and 2 (bit prefixes).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kRncHeaderSize = 18;
// The 1995 work area held the header and at most this many packed bytes.
inline constexpr uint32_t kRncMaxPackedSize = 589824;

// Results of RncUnpack other than the unpacked size (success) and 0 (no "RNC" signature).
inline constexpr int32_t kRncPackedCrcMismatch = -4;
inline constexpr int32_t kRncUnpackedCrcMismatch = -5;
inline constexpr int32_t kRncSourceTooShort = -6;
inline constexpr int32_t kRncPackedTooLarge = -7;
inline constexpr int32_t kRncDestinationTooSmall = -8;
inline constexpr int32_t kRncFirstFlagSet = -9;
inline constexpr int32_t kRncSecondFlagSet = -10;
inline constexpr int32_t kRncDamagedStream = -11;
inline constexpr int32_t kRncUnknownMethod = -12;

// The 18-byte header in front of the packed bytes (its multi-byte fields are big-endian).
struct RncHeader {
  uint8_t method = 0;  // low two bits of byte 3
  uint32_t unpackedSize = 0;
  uint32_t packedSize = 0;  // bytes after the header
  uint16_t unpackedCrc = 0;
  uint16_t packedCrc = 0;
};

// True when the block begins with "RNC".
bool HasRncSignature(const uint8_t* src, size_t srcLen);

// Fills `header` when the block begins with "RNC" and holds a whole header.
bool ReadRncHeader(const uint8_t* src, size_t srcLen, RncHeader& header);

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final inversion), the
// checksum of both the packed and the unpacked bytes.
uint16_t RncCrc16(const uint8_t* data, size_t size);

// Unpacks the block at src (srcLen bytes readable) into dst (dstCap bytes writable); src and
// dst may overlap, so a block can be unpacked in place. Result: the unpacked size; 0 when src
// does not begin with "RNC" (the caller then uses the data as they are); otherwise one of the
// kRnc* codes above. The checks run in this order: signature, packed size limit (-7), source
// length (-6), method (-12), destination capacity (-8), packed CRC (-4), the two flag bits
// (-9, -10), the decoding (-11 on a damaged stream), the unpacked CRC (-5). Up to the flag
// bits nothing is written; after -5 dst holds the decoded bytes, after -11 some of them.
// `written`, when given, receives how many bytes at the start of dst the call wrote (nothing
// past them is touched): the unpacked size on success and after -5, the bytes decoded before
// the damage after -11, 0 otherwise.
int32_t RncUnpack(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap,
                  size_t* written = nullptr);
