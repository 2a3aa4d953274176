#pragma once
// The chunks of one FLIC film frame decoded into a picture: palette packets, word and byte
// line deltas, byte runs, black and raw copies. Every count and size is checked against the
// frame's bytes and the picture, so a damaged frame is reported rather than read or written
// past either.
#include <cstddef>
#include <cstdint>
#include <span>

// Where the frames go: `width` x `height` bytes, rows `width` bytes apart.
struct FilmCanvas {
  uint8_t* pixels;
  uint16_t width;
  uint16_t height;
};

// The chunk types a frame may hold; any other is skipped by its size.
enum FilmChunkType : uint16_t {
  kFilmColour256 = 4,
  kFilmWordDelta = 7,
  kFilmColour64 = 11,
  kFilmByteDelta = 12,
  kFilmBlack = 13,
  kFilmByteRun = 15,
  kFilmCopy = 16,
  kFilmPostageStamp = 18,
};
inline constexpr std::size_t kFilmChunkHeaderBytes = 6;

struct FilmFrameResult {
  bool paletteChanged = false;
  // What is wrong with the frame (null when it decoded whole).
  const char* damage = nullptr;
};

// Decodes the `chunkCount` chunks of a frame body into `canvas` and `palette` (256 entries
// of 3 bytes as stored). Chunks before a damaged one stay decoded.
FilmFrameResult DecodeFilmChunks(std::span<const uint8_t> body, uint16_t chunkCount,
                                 const FilmCanvas& canvas, uint8_t (&palette)[768]);
