#pragma once

// Test-only RNC packer: builds RNC blocks (18-byte header + stream) for methods 1 and 2,
// with knobs for the stream's layout and hooks that damage the result in controlled ways.
// Written from the stream format alone, independently of the engine's decoder, so that
// tests compare two readings of the format rather than one reading with itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Stream damage that keeps the packed CRC right, so that the decoder itself meets it.
enum class RncStreamFault : uint8_t {
  None,
  // Method 1: the distance table of the block holding the first match codes only value 0
  // (as the single bit 0), and the first distance is written as the bit 1.
  NoMatchingCode,
  // Method 1: the distance table of the block holding the first match is empty.
  EmptyTableUsed,
  // The first match reaches one byte before the first byte of the output.
  DistanceBeforeData,
  // The stream loses its last unit (bit word, bit byte or plain byte); the header's packed
  // size and CRC describe the shortened stream.
  ReadPastEnd,
  // The last block or chunk yields one literal byte more than the header's unpacked size.
  OutputPastEnd,
};

struct RncPackOptions {
  // --- Layout ---
  // Unpacked bytes per method-1 block or method-2 chunk; 0: one block for all the data, as far
  // as a block's limits allow (65,535 sub-blocks, 32,767 literals in one run).
  size_t blockSize = 0;
  // Indices of data blocks (or chunks) before which an empty one is inserted: a method-1 block
  // with empty tables and 0 sub-blocks, a method-2 chunk that is just its end marker.
  std::vector<size_t> emptyBlocksBefore{};
  // False: no matches at all, the data goes out as literals.
  bool matches = true;
  // Method 2: use the literal-run command (12 to 72 bytes); false: one literal command a byte.
  bool literalRuns = true;
  // Method 2: the stream starts with the command tour (every command kind, every literal-run
  // length, every distance prefix, the largest distance), see `RncCommandTourBytes`. The data
  // must hold the repeats the tour copies; RncPack throws std::invalid_argument otherwise.
  bool commandTour = false;
  // Method 1: entries written per code table (literal runs, distances, lengths) at the least;
  // up to 31, of which the decoder reads 16. 0: as many as the coded values need.
  std::array<uint8_t, 3> minTableEntries{};
  // Method 2: the bit that follows every chunk's end marker (the decoder ignores it).
  uint8_t chunkEndBit = 0;

  // --- Damage ---
  // The two flag bits at the start of the stream: bit 0 is the first one read.
  uint8_t flagBits = 0;
  // Header byte 3 as written (the method lives in its low two bits); unset: the method.
  std::optional<uint8_t> methodByte{};
  // The header's unpacked CRC has its lowest bit flipped.
  bool badUnpackedCrc = false;
  // A bit of the packed data (bit i: byte i / 8, bit i % 8) flipped after its CRC is taken.
  std::optional<size_t> flipPackedBit{};
  // Bytes cut from the end of the finished block; the header still claims them.
  size_t truncateBy = 0;
  RncStreamFault fault = RncStreamFault::None;
};

inline constexpr size_t kRncPackerHeaderSize = 18;

// A whole RNC block for `bytes`. `method` is 1 or 2. Throws std::invalid_argument when the
// options cannot be met by this data (no match to damage, a tour that does not fit, ...).
std::vector<uint8_t> RncPack(int method, std::span<const uint8_t> bytes,
                             const RncPackOptions& options = {});

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0), as in both CRC fields of the
// header; the packer's own, so that it shares no code with the decoder it tests.
uint16_t RncPackerCrc16(std::span<const uint8_t> bytes);

// Rewrites the packed size and packed CRC of `block` to describe the bytes after its header,
// so that an edited stream gets past the packed-CRC check.
void RncRefreshPackedFields(std::vector<uint8_t>& block);

// Data for `commandTour`: the tour's literals are random (from `seed`), its matches copy them,
// so a distance decoded wrongly shows in the output.
std::vector<uint8_t> RncCommandTourBytes(uint32_t seed);
