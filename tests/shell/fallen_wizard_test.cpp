// A wizard struck down on a demo level, as its player meets it: the view goes grey without the
// HUD while the wizard lies fallen, the help's banner over it says how to rise again, and the
// Space key's command brings the level back, flown with its HUD and its colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

namespace {

constexpr int kDeltaLevel = 4;
constexpr int kStrikeTurn = 120;   // past the hit immunity of a wizard's first 100 turns
constexpr int kFallenTurns = 150;  // the help's banner comes up within a few dozen frames
constexpr int kFlyingAgainTurns = 60;
constexpr int kMostTurns = 600;
constexpr uint8_t kFallen = 3;        // the dead wizard's state
constexpr int16_t kRiseCommand = 15;  // what the Space key posts (give up: rise again)
constexpr uint32_t kLurkerKind = 28;

Thing& LocalWizard() { return ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240); }

// Every colour of the palette on the screen grey (colour 0 keeps what it held).
bool GreyPalette() {
  CapturePalette();
  for (int colour = 1; colour < 256; ++colour) {
    const uint8_t* rgb = FadeSourcePalette + 3 * colour;
    if (rgb[0] != rgb[1] || rgb[1] != rgb[2]) {
      return false;
    }
  }
  return true;
}

// What the player saw of each part of the fall.
struct Fall {
  int fallenAt = 0;  // the turn the wizard lay fallen
  int risenAt = 0;   // the turn after the Space key's command it flew again
  bool fallenGrey = true;
  int fallenTopBars = 0;
  std::vector<std::string> fallenLines;  // the lines drawn over it, each once, as they came
  bool flyingGrey = true;
  int flyingTopBars = 0;
};

TEST_F(DemoLevelsTest, AFallenWizardsBannerSaysHowToRiseAgainAndSpaceBringsTheLevelBack) {
  Fall seen;
  bool fallen = false;
  int topBars = 0;
  const auto drawTopBar = FrameDrawing().drawTopBar;
  ScopedFrameCalls frame({.drawTopBar = [&](Thing& wizard, uint8_t scale) {
    ++topBars;
    drawTopBar(wizard, scale);
  }});
  ScopedHook<void(const char*)> texts(TextDrawHooks.drawn, [&](const char* text) {
    if (fallen && text != nullptr && text[0] != '\0') {
      if (std::ranges::find(seen.fallenLines, text) == seen.fallenLines.end()) {
        seen.fallenLines.emplace_back(text);
      }
    }
  });
  RunLevel(kDeltaLevel, kMostTurns, [&](int turn) {
    Thing& wizard = LocalWizard();
    topBars = 0;
    DrawGameFrame();
    if (turn == kStrikeTurn) {
      // The blow of a creature of the level that takes all the wizard's life, as the lurker's
      // bites did once they had added up.
      const Thing* lurker = CreatureKindList(kLurkerKind);
      ASSERT_NE(lurker, nullptr);
      wizard.str_0x5E_94.dword_0x5E_94 = static_cast<uint32_t>(wizard.dword_0x8 + 1);
      wizard.str_0x5E_94.word_0x62_98 = static_cast<uint16_t>(ThingIndex(lurker));
    }
    if (seen.fallenAt == 0 && wizard.byte_0x45_69 == kFallen) {
      seen.fallenAt = turn;
      fallen = true;
    }
    // The frame after the landing still fades back from the fall's last blink.
    if (fallen && turn > seen.fallenAt + 1) {
      seen.fallenGrey = seen.fallenGrey && GreyPalette();
      seen.fallenTopBars += topBars;
    }
    if (fallen && turn == seen.fallenAt + kFallenTurns) {
      fallen = false;
      PostPlayerCommand(kRiseCommand, 0);
    }
    if (seen.fallenAt != 0 && !fallen && seen.risenAt == 0 && wizard.byte_0x45_69 == 0 &&
        wizard.dword_0x8 == wizard.dword_0x4) {
      seen.risenAt = turn;
    }
    if (seen.risenAt != 0 && turn > seen.risenAt + kFlyingAgainTurns) {
      seen.flyingGrey = seen.flyingGrey && GreyPalette();
      seen.flyingTopBars += topBars;
    }
  });
  ASSERT_GT(seen.fallenAt, kStrikeTurn) << "the blow struck the wizard down";
  EXPECT_TRUE(seen.fallenGrey) << "the fallen wizard's view is grey";
  EXPECT_EQ(seen.fallenTopBars, 0) << "and shows no HUD";
  std::string shown;
  for (const std::string& line : seen.fallenLines) {
    shown += (shown.empty() ? "" : " ") + line;
  }
  EXPECT_NE(shown.find("You have fallen: press Space to rise again"), std::string::npos)
      << "the help's banner over it says how to rise again; shown: " << shown;
  ASSERT_GT(seen.risenAt, seen.fallenAt + kFallenTurns) << "Space's command: the wizard flies";
  EXPECT_FALSE(seen.flyingGrey) << "in the level's colours";
  EXPECT_GT(seen.flyingTopBars, 0) << "with its HUD";
}

}  // namespace
