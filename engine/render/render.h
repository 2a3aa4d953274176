#pragma once
// What the game shell uses of the 3D world renderer.
#include <cstdint>
#include <vector>

// The renderer switch byte the start-up sets to 5.
extern uint8_t RendererSwitch;

// One high-resolution texture-map slot: the assembled image and its 30 frames.
struct TmapSlotRecord {
  int32_t unusedMarker = -1;  // set at program start and never read
  uint8_t* actdatax = nullptr;
  uint8_t* frames[30] = {};
};
static_assert(sizeof(TmapSlotRecord) == 256);
inline constexpr int kTmapSlots = 600;  // the first 504 are indexed by texture map
extern TmapSlotRecord TmapSlotTable[kTmapSlots];
// Replacement texture maps, 3 sets x 504 maps: empty, or one whole unpacked map.
inline constexpr int kTmapOverrides = 3 * 504;
extern std::vector<uint8_t> TmapVectorTable[kTmapOverrides];

// Opens the texture files, completes the sprite size table from them, closes them.
void InitTmapSpriteSizes();
