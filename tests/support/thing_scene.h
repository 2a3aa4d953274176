#pragma once
// A scene for the thing passes: a ThingWorld (the game-state block and flat planes) under a
// RenderWorld (screen, view, colour table), a view projection like the Original renderer's at
// yaw 0 and roll 0, one terrain cell whose list the test links, the scan and work tables of
// the view, and a small tmap cache over a synthetic set. Tmap i is 8 x 16 coded pixels except
// kBrokenTmap (its TAB entry names bytes the DAT lacks). The sprite records the test changes
// are put back at the end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/thing_passes.h"
#include "engine/render/thing_sprite_table.h"
#include "engine/render/tmap_cache.h"
#include "tests/support/render_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

inline constexpr int kBrokenTmap = 501;
inline constexpr int kSceneTmapWidth = 8;
inline constexpr int kSceneTmapHeight = 16;

class ThingScene {
 public:
  // A `width` x `height` screen whose whole area is the view.
  explicit ThingScene(LevelKind kind = LevelKind::Day, uint32_t width = 320, uint32_t height = 200);
  ~ThingScene();
  ThingScene(const ThingScene&) = delete;
  ThingScene& operator=(const ThingScene&) = delete;

  // The thing `index` at (x, y, z) in 8.8 cell units, linked at the front of the cell's list,
  // showing sprite record `record`; its other fields zero.
  Thing& Place(uint16_t index, uint16_t x, uint16_t y, int16_t z, uint16_t record);
  // Sprite record `record`: first tmap, kind, height, mode column.
  void SetRecord(uint16_t record, uint16_t tmap, uint8_t kind, uint16_t height,
                 uint8_t modeColumn = 0);
  // Sets the roll (the projection's sine and cosine and the scan tables).
  void SetRoll(uint16_t roll);
  // Places the view inside the screen (ViewPort, the projection's centre and the scan
  // tables for `roll`).
  void SetView(const ViewRect& rect, uint16_t roll);

  ThingPassTarget Target(ThingSpriteOutput* spy = nullptr);

  ThingWorld& world() { return world_; }
  RenderWorld& render() { return render_; }
  TmapCache& cache() { return *cache_; }
  RendererPassState pass;
  ViewProjectionRecord projection;
  std::vector<GridVertex> grid = std::vector<GridVertex>(1);
  uint8_t turn = 1;

 private:
  ThingWorld world_;
  RenderWorld render_;
  TempDir dir_;
  std::vector<uint8_t> tab_;
  uint8_t marks_[kTmapCount + 4] = {};
  std::vector<ThingSpriteRecord> savedSprites_;
  std::vector<std::vector<uint8_t>> overrides_ = std::vector<std::vector<uint8_t>>(3 * kTmapCount);
  std::vector<TmapSlotRecord> slots_ = std::vector<TmapSlotRecord>(kTmapSlots);
  std::unique_ptr<TmapCache> cache_;
  ScanStateRecord scan_;
  std::vector<ScanRecord> records_ = std::vector<ScanRecord>(811);
  std::vector<int32_t> steps_ = std::vector<int32_t>(811);
  std::vector<int32_t> columns_;
  std::vector<SpriteSpan> spans_;
  std::vector<uint8_t> runPixels_;
};

// A frame of things drawn from arbitrary bytes (the guard-band test's random cases and the
// fuzzer's inputs): the view rectangle inside the screen, roll, yaw and projection values over
// their full ranges, up to 16 things with any field (lists that cycle or leave the table,
// damaged records, carriers, owners and colours, wizards with names), sprite kinds, damaged
// tmap headers, the help's state, and direct sprites within the drawing's contract. Draws both
// thing passes and the sprites for real; returns "" when nothing outside the view changed.
std::string DrawThingCase(ThingScene& scene, const uint8_t* data, std::size_t size);
