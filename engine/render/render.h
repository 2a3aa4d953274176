#pragma once
// What the game shell uses of the 3D world renderer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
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


// One level's record of the renderer test run (--test_renderers with --set_level): the
// rasteriser cases seen so far, and what the in-level loop reads for its verdict.
struct RenderTestRecord {
  std::map<int32_t, bool> RasterizerCases;
  int32_t Frames = 0;
  int32_t PointerX = 0;
  int32_t PointerY = 0;
  uint8_t FlatShading = 0;
  int32_t Differences = 0;
};
inline constexpr int kRenderTestLevels = 24;
extern std::array<RenderTestRecord, kRenderTestLevels> RenderTestTable;

// The --test_renderers flag.
bool TestRenderersEnabled();
// Marks a rasteriser case as seen in the record of the --set_level level. A level outside
// the table (-1 when no level was given) marks nothing. Safe from several threads at once.
void RecordRasterizerCase(int32_t caseNumber);

// Reads the folder's TMAPS0-0, TMAPS1-0 and TMAPS2-0 ".DAT" and ".TAB" files and writes the
// texture-map metadata file; true when it was written whole.
bool MakeTmapsMeta(const std::string& folder, const std::string& outputPath);
