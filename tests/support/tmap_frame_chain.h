#pragma once
// The frame chain of an animated tmap: the FLC records that follow its pixels, its frame
// count and 5 more bytes (TmapImage.chain). Little-endian records, each opening with a u32
// size and a u16 type:
//   size record (12 bytes): size, 0xAF12, u16 unused, u16 width, u16 height;
//   frame chunk: size, 0xF1FA, u16 sub-chunk count, 8 bytes unused, then the sub-chunks;
//   sub-chunk: u32 size (header included), u16 type, data. Type 15 BYTE_RUN: per line a
//   packet-count byte, then runs (count c > 0, one byte stored c times) or literals (c <= 0,
//   256 - (c & 0xFF) bytes copied). Type 7 DELTA_FLC: u16 line count, per line optional
//   words 0xC000 | skip (the line start moves down by -word lines) and 0x8000 | pixel (the
//   line's last pixel), a u16 packet count, then packets: u8 column skip, count c (c > 0:
//   c words copied; c <= 0: one word stored 256 - (c & 0xFF) times).
#include <cstdint>
#include <vector>

// A sub-chunk of `type` holding `data` (its size counts its 6-byte header; `sizeOverride`,
// when not 0, is written instead).
std::vector<uint8_t> FlcSubChunk(uint16_t type, const std::vector<uint8_t>& data,
                                 uint32_t sizeOverride = 0);
// A frame chunk holding the sub-chunks in order.
std::vector<uint8_t> FlcFrame(const std::vector<std::vector<uint8_t>>& subChunks);
// A size record.
std::vector<uint8_t> FlcSizeRecord(uint16_t width, uint16_t height);

// BYTE_RUN data of a whole image (runs of 3 and more equal bytes, literals between).
std::vector<uint8_t> ByteRunData(const std::vector<uint8_t>& pixels, uint16_t width,
                                 uint16_t height);
// DELTA_FLC data from `before` to `after` (even width: whole words; an odd width's last
// column through the last-pixel word), unchanged lines skipped.
std::vector<uint8_t> DeltaFlcData(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after, uint16_t width,
                                  uint16_t height);

// The chain that shows `frames` in turn, each a whole image: a size record, then the first
// frame as BYTE_RUN (so the chain starts over from any picture) and every later one as
// DELTA_FLC from the one before.
std::vector<uint8_t> AnimationChain(const std::vector<std::vector<uint8_t>>& frames, uint16_t width,
                                    uint16_t height);
