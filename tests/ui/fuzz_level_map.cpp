// The level map's outside data under libFuzzer: the mirror-coded frame picture of the menu
// data file, expanded into a guarded screen; and what a campaign save brings (finished
// levels, bonus states, level results) drawn as the map's paths, icons, scenes and result
// panel into a guarded map picture and screen.
//
// Input: 30 bytes of settings (missing bytes read as 0), then the coded picture.
#include <cstdint>
#include <vector>

#include "engine/shell/core/level_results.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  const int finished = in.Byte() % 30;
  uint16_t bonusStates[kBonusLevels];
  for (uint16_t& state : bonusStates) {
    state = in.Byte();
  }
  const auto panelLevel = static_cast<int16_t>(in.Word());
  LevelResultRecord results;
  Fill(in, &results, sizeof results);
  const auto scrollX = static_cast<int16_t>(in.Word());
  const auto scrollY = static_cast<int16_t>(in.Word());
  const uint8_t mode = in.Byte() % 6;

  SpriteBook sprites(kMenuSpriteCapacity), font(kMenuSpriteCapacity);
  for (int i = 0; i < 320; ++i) {
    sprites.Solid(i, 4 + i % 13, 3 + i % 7);
  }
  for (int c = 0; c < 256; ++c) {
    font.Solid(c, 6, 8);
  }
  static std::vector<uint8_t> shade(6760, 3);
  static std::vector<uint8_t> palette(768, 0);
  MenuSprites = sprites.data();
  MenuFont = font.data();
  MenuShadeTable = shade.data();
  MenuPalette = palette.data();

  ResetLevelMapTables();
  ResetLevelChoiceState();
  MarkFinishedLevels(finished);
  BonusLevelRecord savedBonus[kBonusLevels];
  for (int i = 0; i < kBonusLevels; ++i) {
    savedBonus[i] = BonusLevelTable[i];
    BonusLevelTable[i].state = bonusStates[i];
  }
  // A state of 0 ends the bonus list early, as the list's end record does.
  const LevelResultRecord savedResults = BonusLevelResults[0];
  LevelResultTable[0] = results;
  BonusLevelResults[0] = results;
  x_DWORD_17DB70str.x_WORD_17DB8A = static_cast<int16_t>(finished % 26);
  x_DWORD_17DB70str.x_BYTE_17DB8F = mode;

  GuardedTarget map(kLevelMapWidth, kLevelMapHeight);
  GuardedTarget screen(640, 480);
  LevelMapPicture = map.pixels();
  {
    ScopedDrawTarget target(screen.pixels(), screen.size(), 640, 480);
    ExpandSymmetricPicture(data + in.pos, size - in.pos);
    CheckGuards(screen, "symmetric picture");
    DrawLevelPath();
    BlitLevelMap(map.pixels(), scrollX, scrollY);
    DrawMapIcons(scrollX, scrollY, mode);
    DrawMapScenes(scrollX, scrollY);
    for (int step = 0; step < 4; ++step) {
      MoveMapMarker(scrollX, scrollY, static_cast<int16_t>(scrollX + 300),
                    static_cast<int16_t>(scrollY + 200), static_cast<int16_t>(step));
    }
    DrawLevelResultPanel(panelLevel);
    DrawLevelResultPanel(static_cast<int16_t>(30 + finished % 6));
    CheckGuards(screen, "map frame");
    CheckGuards(map, "map picture");
  }
  LevelMapPicture = nullptr;
  for (int i = 0; i < kBonusLevels; ++i) {
    BonusLevelTable[i] = savedBonus[i];
  }
  LevelResultTable[0] = LevelResultRecord{};
  BonusLevelResults[0] = savedResults;
  ResetLevelMapTables();
  ResetLevelChoiceState();
  ResetMapMarker();
  return 0;
}
