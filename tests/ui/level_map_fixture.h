#pragma once
// The level map's tests start from a synthetic menu screen 6: solid menu sprites (icons
// 16 x 16, the arrow's frames 8 x 8, a trail dot of its own colour), a fixed-pitch font, a
// blank 1,280 x 960 map picture, a menu clock that moves four hundredths per frame, and the
// menu input each test scripts. Every table and global the map changes is put back.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/process_hooks.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/ui/text_fixture.h"

class LevelMapTest : public UiTest {
 protected:
  static constexpr int kIconSide = 16;
  static constexpr int kDotSprite = 139;

  LevelMapTest() {
    UnderHarness = true;
    for (int i = 0; i < 320; ++i) {
      sprites_.Solid(i, 4, 4);
    }
    for (int i = 1; i <= 32; ++i) {
      sprites_.Solid(i, 8, 8);
    }
    for (int i = 33; i <= 84; ++i) {
      sprites_.Solid(i, kIconSide, kIconSide);
    }
    sprites_.Solid(kDotSprite, 2, 2);
    sprites_.Solid(247, 40, 40);
    sprites_.Solid(249, 40, 40);
    PutMenuFont(font_, 6, 8);
    MenuSprites = sprites_.data();
    MenuFont = font_.data();
    MenuPalette = palette_.data();
    LevelMapPicture = map_.data();
    LevelMapPictureBytes = map_.size();
    MirrorFramePicture = nullptr;
    MirrorFramePictureBytes = 0;
    MenuSecondFont = nullptr;
    ResetLevelMapTables();
    ResetMapMarker();
    LevelMapState = LevelMapExtras{};
    MenuPointerX = 320;
    MenuPointerY = 240;
    MenuButtons = 0;
    MenuKey = MenuKeyPress{};
    LevelStateFlags(LocalPlayerRecord()) = 0;
    LevelChoiceFlags = 0;
    FrontEndDone = 0;
    CommandLineLevel = -1;
    CommandLineOptions.mode_test_regressions = -1;
    GameOptions.help = 0;
  }
  ~LevelMapTest() override {
    UnderHarness = harness_;
    ResetLevelMapTables();
    ResetMapMarker();
    ResetLevelChoiceState();
    LevelMapState = LevelMapExtras{};
    std::memcpy(BonusLevelTable, bonus_, sizeof bonus_);
    LevelMapPicture = nullptr;
    LevelMapPictureBytes = 0;
    MenuButtons = 0;
    MenuKey = MenuKeyPress{};
    LevelStateFlags(LocalPlayerRecord()) = 0;
    CurrentLevelNumber = level_;
    LevelChoiceFlags = choice_;
    FrontEndDone = 0;
    CommandLineLevel = -1;
    CommandLineOptions.mode_test_regressions = regression_;
    RegLevelNumber = 0;
    GameOptions = options_;
  }

  // The campaign with its first `count` levels finished, the last of them just played, and
  // no input left over from an earlier map.
  static void FinishLevels(int count) {
    MenuButtons = 0;
    MenuKey = MenuKeyPress{};
    MarkFinishedLevels(count);
    CurrentLevelNumber = static_cast<int16_t>(count - 1);
  }
  static uint8_t Mode() { return x_DWORD_17DB70str.x_BYTE_17DB8F; }
  // Points at level `level`'s icon as the window shows it now.
  static void PointAtLevel(int level) {
    MenuPointerX =
        static_cast<int16_t>(LevelMapRecords[level].iconX - x_DWORD_17DB70str.unk_17DB76_posx + 5);
    MenuPointerY =
        static_cast<int16_t>(LevelMapRecords[level].iconY - x_DWORD_17DB70str.unk_17DB78_posy + 5);
  }
  std::size_t TrailDots() const {
    const uint8_t dot = SpriteSetWriter::IndexColour(kDotSprite);
    std::size_t n = 0;
    for (uint8_t p : map_) {
      n += p == dot ? 1 : 0;
    }
    return n;
  }

  InstalledScreen screen_{640, 480};
  ScopedTextState text_;
  ScopedProcessHooks process_;
  int presents_ = 0;
  ScopedFrameOutput output_{
      {[this](const uint8_t*) { ++presents_; }, [](const char*, uint8_t*) {}}};
  SpriteBook sprites_{kMenuSpriteCapacity};
  SpriteBook font_{kMenuSpriteCapacity};
  std::vector<uint8_t> palette_ = std::vector<uint8_t>(768, 0);
  std::vector<uint8_t> map_ = std::vector<uint8_t>(kLevelMapBytes, 0);

  // The menu input: `input` runs once per frame with the frame's number, after the inputs
  // are cleared; after 2,000 frames Escape ends a map that never returned.
  int frames_ = 0;
  uint32_t now_ = 0;
  std::function<void(int frame)> input_ = [](int) {};
  ScopedHook<void()> read_{
      MenuHooks.readMenuInput, [this] {
        if (MenuFont != font_.data()) {
          // The end credits draw with a font of their own; a key on their second read (the one
          // after the first drain) ends them at once, and their reads are no map frames.
          ++creditsReads_;
          MenuButtons = 0;
          MenuKey = MenuKeyPress{creditsReads_ == 2 ? uint8_t{57} : uint8_t{0}, 0};
          return;
        }
        ++frames_;
        now_ += 4;
        MenuButtons = 0;
        MenuKey = MenuKeyPress{};
        input_(frames_);
        if (frames_ > 2000) {
          MenuKey.scanCode = 1;
        }
      }};
  ScopedHook<void()> clear_{MenuHooks.clearMenuInput, [] { MenuButtons = 0; }};
  ScopedHook<uint32_t()> clock_{MenuHooks.menuTime, [this] { return now_; }};
  std::vector<std::pair<int, int>> pictureSets_;
  ScopedHook<void(uint8_t, uint8_t)> pictures_{
      MenuHooks.loadMenuPictureSet,
      [this](uint8_t mode, uint8_t screen) { pictureSets_.emplace_back(mode, screen); }};
  int creditsReads_ = 0;

 private:
  bool harness_ = UnderHarness;
  int16_t level_ = CurrentLevelNumber;
  uint8_t choice_ = LevelChoiceFlags;
  int32_t regression_ = CommandLineOptions.mode_test_regressions;
  GameOptionsRecord options_ = GameOptions;
  BonusLevelRecord bonus_[kBonusLevels + 1] = {};
  bool saved_ = [this] {
    std::memcpy(bonus_, BonusLevelTable, sizeof bonus_);
    return true;
  }();
};
