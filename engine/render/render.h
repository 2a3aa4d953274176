#pragma once
// What the game shell uses of the 3D world renderer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/core/floor_services.h"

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
// The tmap cache's hooks (the cache itself: engine/render/tmap_cache.h).
// Level start, while loading: the level's map type picks the tmap set (0..2).
void SelectTmapSet(uint8_t set);
// Level start, from the placement of the level's things: loads the preload groups and the
// groups the level's thing entries need.
void PrepareLevelTmaps();
// A thing pass about to draw a tmap that is not loaded: true when it is loaded afterwards.
bool EnsureTmapLoaded(uint16_t tmap);
// What creating a thing needs of the sprite of animation `animation`: its width and height
// in world units and its frame count.
ThingAnimationShape ThingAnimationShapeOf(uint16_t animation);
// Fills the table of what the floors below call of the renderer (RenderServices); the
// game's start-up runs it.
void InstallRenderServices();
// Before the game state is written: which tmaps are loaded, into array_0x39.
void MarkTmapsInUse();
// After the game state is read back: loads what array_0x39 names.
void ReloadLevelTmaps();
// The start-up's engine work block (null: none): from the next level start on, the tmap
// pool is laid in it; without one the cache allocates a pool of the same size per level.
void SetTmapWorkBlock(uint8_t* block, uint32_t bytes);
// Level end, and before each in-process run: pool, animation list and tables dropped,
// files closed.
void DropTmapCache();
bool IsTmapLoaded(uint16_t tmap);
// The frame count of a loaded animated tmap's animation; none when it has no animation.
std::optional<uint16_t> TmapAnimFrameCount(uint16_t tmap);
// The tmap group of animation `animation`'s sprite runs to its last frame; the frame count of
// that tmap's animation when it is loaded and animated, none otherwise (none too for an
// animation past the table).
std::optional<uint16_t> FastForwardThingAnimation(uint16_t animation);
// The blank tmap that the meta file (DATA/TMAPSMETA.DAT of the CD folder, looked for until
// one with records is found) gives the TAB entry (set, offset, packed length) when the game
// runs from packed data without TMAPS files: its recorded size, or -1 when it has none.
// Writes at most `capacity` bytes, `written` of them.
int32_t ReadTmapFromMeta(uint8_t set, uint32_t offset, int32_t packedLength, uint8_t* out,
                         uint32_t capacity, uint32_t& written);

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

// One byte per texture map: cleared by the main loop, filled when the level's things are
// placed; the harness zeroes it per test.
extern uint8_t LevelTmapMarks[504];
// Advances every animated texture whose step is due (once per frame unless paused).
void AnimateTmaps();
// Every animated tmap of tmap's group runs to its last frame (fast forward) or restarts
// blank at its first (creature behaviours, through RenderServices).
void ResetTmapAnimation(uint16_t tmap, bool fastForward);
