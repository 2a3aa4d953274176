// The castles' marks on the map of the run command's level, drawn from the demo's HUD set as
// the map draws them: each castle's mark is the picture of its owner's colour. (Every mark was
// once the first player's red, whoever owned the castle.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

namespace {

// Slots 1 and 3 start with a castle; slot 2 founds its own within the first 200 turns.
constexpr int kLookTurn = 300;
constexpr uint8_t kCastleClass = 3, kCastleModel = 2;
constexpr int kCastleMarks = 58, kPlayerColours = 8;
// The map window the test draws, in the 640 x 480 units of the map's layout, centred on one
// castle: its mark stands on the middle.
constexpr int kWindow = 128, kMiddle = kWindow / 2;
constexpr uint8_t kBackground = 0;

bool LowResolution() { return (ScreenMode & 1) != 0; }
// The window's side in the screen's pixels, which the 320 x 200 screen halves.
int WindowPixelsSide() { return LowResolution() ? kWindow / 2 : kWindow; }

// The player slot whose wizard is thing `index`; -1 for none.
int SlotOfWizard(uint16_t index) {
  for (int slot = 0; slot < D41A0_0.NumberOfPlayers_0xe && slot < static_cast<int>(kPlayerSlots);
       ++slot) {
    if (D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240 == index) {
      return slot;
    }
  }
  return -1;
}

// The window's pixels at the screen's top left, cleared.
void ClearWindow() {
  for (int y = 0; y < WindowPixelsSide(); ++y) {
    std::fill_n(&ScreenBuffer[std::size_t(y) * ScreenWidth], WindowPixelsSide(), kBackground);
  }
}

std::vector<uint8_t> WindowPixels() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < WindowPixelsSide(); ++y) {
    const uint8_t* row = &ScreenBuffer[std::size_t(y) * ScreenWidth];
    pixels.insert(pixels.end(), row, row + WindowPixelsSide());
  }
  return pixels;
}

// The window as it looks with mark `index` alone standing on its middle: on the 320 x 200
// screen every castle mark on its bottom-left corner, above it the marks from 60 on the middle
// of their bottom edge.
std::vector<uint8_t> WindowWithMark(int index) {
  ClearWindow();
  const SpriteDescriptor& mark = HudSprite(index);
  const int left = index < 60 || LowResolution() ? kMiddle : kMiddle - mark.width / 2;
  DrawSprite(static_cast<int16_t>(left), static_cast<int16_t>(kMiddle - mark.height), mark, 1);
  return WindowPixels();
}

// Alike but for the centre cross's upright arm, which the map blends over the marks that stand
// on their middle.
bool SameOutsideTheCross(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const int side = WindowPixelsSide();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::size_t at = std::size_t(y) * side + x;
      if (x != side / 2 - 1 && a[at] != b[at]) {
        return false;
      }
    }
  }
  return true;
}

// The colour of the mark the map draws for `castle` (0-7), -1 when it draws none of them. The
// map is drawn centred on the castle with every other thing of the table left out, and without
// the local castle's line.
int MarkColourOf(Thing& castle) {
  std::vector<uint8_t> classes(kThingCount);
  for (std::size_t i = 1; i < kThingCount; ++i) {
    Thing& t = ThingAt(static_cast<int>(i));
    classes[i] = t.type_0x3F_63;
    if (&t != &castle) {
      t.type_0x3F_63 = 0;
    }
  }
  WizardRecord& local = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  const uint16_t localCastle = local.CastleEntityIndex_0x3A_58;
  local.CastleEntityIndex_0x3A_58 = 0;
  const uint16_t x = castle.array_0x4C_76.x, y = castle.array_0x4C_76.y;
  // The terrain lays out the window's rows, which the things keep to: the whole square.
  DrawMapTerrain(0, 0, x, y, kWindow, kWindow, 0, 256, 1);
  ClearWindow();
  DrawMapThings(0, 0, x, y, kWindow, kWindow, 0, 256, 1);
  const std::vector<uint8_t> drawn = WindowPixels();
  local.CastleEntityIndex_0x3A_58 = localCastle;
  for (std::size_t i = 1; i < kThingCount; ++i) {
    ThingAt(static_cast<int>(i)).type_0x3F_63 = classes[i];
  }
  for (int colour = 0; colour < kPlayerColours; ++colour) {
    if (SameOutsideTheCross(drawn, WindowWithMark(kCastleMarks + colour))) {
      return colour;
    }
  }
  return -1;
}

TEST_F(DemoLevelsTest, TheRunCommandsMapShowsEachCastleInItsOwnersColour) {
  std::map<int, int> markOfSlot;  // the owner's slot: the colour of its castle's mark
  std::map<int, int> colourOfSlot;
  bool looked = false;
  RunLevel(static_cast<int>(kRunCommandLevel), kLookTurn + 1, [&](int turn) {
    if (turn != kLookTurn) {
      return;
    }
    looked = true;
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      Thing& t = ThingAt(i);
      if (t.type_0x3F_63 != kCastleClass || t.subtype_0x40_64 != kCastleModel) {
        continue;
      }
      const int slot = SlotOfWizard(t.word_0x1A_26);
      ASSERT_GE(slot, 0) << "castle " << i << " is owned by a player's wizard";
      markOfSlot[slot] = MarkColourOf(t);
      colourOfSlot[slot] = PlayerColourIndex(slot);
    }
  });
  ASSERT_TRUE(looked);
  // The three computer wizards' castles.
  EXPECT_EQ(markOfSlot.size(), 3u);
  EXPECT_EQ(markOfSlot, colourOfSlot);
  std::set<int> colours;
  for (const auto& [slot, colour] : colourOfSlot) {
    colours.insert(colour);
  }
  EXPECT_EQ(colours.size(), colourOfSlot.size()) << "each owner has a colour of its own";
}

}  // namespace
