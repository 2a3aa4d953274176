#pragma once
// The animation of animated tmaps. An animated tmap carries its frames after its pixels as a
// chain of FLC records (size records 0xAF12, frame chunks 0xF1FA with BYTE_RUN and DELTA_FLC
// sub-chunks); a step decodes the next frame straight over the pixels, so the world keeps
// drawing the same tmap. With high-resolution graphics the frames come ready-made and are
// copied instead.
//
// The chain is outside data: every read stays inside the tmap's own block and every write
// inside its pixels. A damaged frame stops its step where the damage lies, and the next step
// starts the chain again from its first frame.
#include <cstdint>
#include <span>

#include "engine/render/tmap_cache.h"

// Where one step decodes: the tmap's bytes (header start to block end), its pixel count, the
// lines of the frame (the size records set them) and the read position from the tmap start.
struct TmapFrameDecoder {
  std::span<uint8_t> tmap;
  uint32_t pixelOffset = kTmapHeaderBytes;
  uint64_t pixelCount = 0;  // the tmap's width x height: writes stay below it
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t at = 0;
};

// Decodes the sub-chunks of the frame chunk whose data (after its 6-byte chunk header) lies
// at `decoder.at`, leaving `at` after its last sub-chunk. False when the frame is damaged:
// a read past the block, a write past the pixels, a line skip below the last line, a packet
// past its line, a sub-chunk shorter than its own header.
bool DecodeTmapFrame(TmapFrameDecoder& decoder);

// Where a step takes its frame from, asked of the cache once per pass over the tmaps.
struct TmapAnimationMode {
  bool highRes = false;     // copied from the ready high-resolution frames
  bool packedData = false;  // the tmaps are blank and hold no frames: only the number moves
};
TmapAnimationMode AnimationModeOf(const TmapCache& cache);

// One step of one animated tmap of `cache`.
void StepTmapAnimation(TmapCache& cache, TmapAnimRecord& record, TmapAnimationMode mode);
// The step of every tmap drawn since (a group-animated tmap steps its whole group once and
// becomes due again only when drawn again).
void AnimateTmaps(TmapCache& cache);
// Every animated tmap of tmap's group runs to its last frame (fast forward) or restarts
// blank at its first.
void ResetTmapAnimation(TmapCache& cache, uint16_t tmap, bool fastForward);
