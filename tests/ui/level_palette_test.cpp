// The level palette handler: the two level-start resets, the map type's palette and colour
// table with the brightness and the level-start save, and the tints of stage 3.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/save_game.h"
#include "regression/harness.h"
#include "tests/ui/palette_fixture.h"

namespace {

// The palette and CLR files of every map type, each with bytes of its own; the CLR files
// are 4,096 bytes, the size the screens read.
const std::map<std::string, int> kPaletteSteps = {
    {"DATA/PALD-0.DAT", 1}, {"DATA/PALN-0.DAT", 3}, {"DATA/PALF-0.DAT", 5}, {"DATA/PALC-0.DAT", 7}};
const char* const kColourFiles[] = {"DATA/CLRD-0.DAT", "DATA/CLRN-0.DAT", "DATA/CLRC-0.DAT"};
constexpr std::size_t kClrBytes = 4096;

class LevelPalette : public PaletteTest {
 protected:
  LevelPalette() {
    for (const auto& [name, step] : kPaletteSteps) {
      cd_.Write(name, CodedPalette(step), step % 2 ? 1 : 0);
    }
    for (const char* name : kColourFiles) {
      cd_.Write(name, ResourceTree::ContentFor(name, kClrBytes), 2);
    }
    GameModeFlags[0] = 0;
    GameOptions.dayBrightness = GameOptions.nightBrightness = GameOptions.caveBrightness = 0;
  }
  ~LevelPalette() override { GameModeFlags[0] = 0; }

  static Palette FilePalette(const std::string& name) {
    return CodedPalette(kPaletteSteps.at(name));
  }
  static bool ColourTableHolds(const std::string& name) {
    const Palette expected = ResourceTree::ContentFor(name, kClrBytes);
    return ResourceBufferCapacity(ColourData) >= kColourTableMinBytes &&
           std::equal(expected.begin(), expected.end(), ColourData);
  }
  void Level(uint8_t mapType, uint8_t flags = 0) {
    D41A0_0.str_2FECE.MapType = mapType;
    D41A0_0.str_2FECE.byte_0x2FED2 = flags;
  }

  std::vector<std::tuple<int, int, std::string>> saves_;
  bool saveResult_ = true;
  ScopedHook<bool(int, int, const std::string&)> save_{
      ShellServices.saveGame, [this](int slot, int level, const std::string& suffix) {
        saves_.emplace_back(slot, level, suffix);
        return saveResult_;
      }};
};

// Each call runs the current stage and moves it on by one, so the inner loop runs stage 0 and then
// stage 1 for every map type. Both stages load the day files whatever the map type; only
// PlayerColourTable differs, with map types 2 and 3 giving the same first three entries and only
// type 0 giving 61 at entry 21.
TEST_F(LevelPalette, StagesZeroAndOneEachWaitFadeAndLoadTheDayFiles) {
  const uint8_t triples[4][3] = {{96, 100, 123}, {164, 170, 123}, {224, 88, 123}, {224, 88, 123}};
  for (uint8_t mapType = 0; mapType < 4; ++mapType) {
    SCOPED_TRACE(int{mapType});
    Level(mapType, 0x02);
    LevelPaletteStage = 0;
    for (uint8_t stage = 0; stage < 2; ++stage) {
      gSleeps.clear();
      gNow = 123 * 100000;  // a whole hundredth
      OnScreen(CodedPalette(2));
      SetGamePalette(Palette(768, 9));
      D41A0_0.dword_0x23a = 77;
      PaletteEffectRefresh = 1;
      UpdateLevelPalette();
      // The stage counter is the only thing that tells the two passes apart, so both must show the
      // same sleeps, fade and files.
      EXPECT_EQ(LevelPaletteStage, stage + 1);
      EXPECT_EQ(PaletteEffectRefresh, 0);
      // Half a second in one sleep, then the fade to black in 16 steps.
      ASSERT_EQ(gSleeps.size(), 1u + 16);
      EXPECT_EQ(gSleeps.front(), 500u);
      EXPECT_EQ(std::vector<unsigned>(gSleeps.begin() + 1, gSleeps.end()),
                std::vector<unsigned>(16, 10));
      ASSERT_EQ(shown_.size(), 16u);
      EXPECT_EQ(shown_.front().palette, CodedPalette(2));
      // Both stages clear this counter, so seeding it with 77 shows that the clearing happened.
      EXPECT_EQ(uint32_t{D41A0_0.dword_0x23a}, 0u);
      EXPECT_EQ(Game(), FilePalette("DATA/PALD-0.DAT")) << "the day palette whatever the map";
      EXPECT_TRUE(ColourTableHolds("DATA/CLRD-0.DAT"));
      EXPECT_EQ(PlayerColourTable[0], triples[mapType][0]);
      EXPECT_EQ(PlayerColourTable[1], triples[mapType][1]);
      EXPECT_EQ(PlayerColourTable[2], triples[mapType][2]);
      EXPECT_EQ(PlayerColourTable[21], mapType == 0 ? 61 : 201);
    }
  }
}

// The expected save count follows from the inner loop running stage two twice. A working save sets
// LevelStartSaved and is not tried again, so it counts 1. A failing one leaves the flag 0 and is
// tried on both runs, so it counts 2. A multiplayer game (mode flag 0x10) never saves. For
// example, {0, 2, false, false} gives 2.
TEST_F(LevelPalette, StageTwoLoadsTheMapTypesFilesBrightensAndSavesTheLevelStartOnce) {
  struct Case {
    uint8_t mapType, flags;
    bool multiplayer, saveWorks;
    const char* palette;  // null: none loaded
    const char* colours;
  };
  const Case cases[] = {
      {0, 0, false, true, "DATA/PALD-0.DAT", "DATA/CLRD-0.DAT"},
      {0, 2, false, false, "DATA/PALD-0.DAT", "DATA/CLRD-0.DAT"},
      {1, 0, false, true, "DATA/PALN-0.DAT", "DATA/CLRN-0.DAT"},
      {1, 2, false, true, "DATA/PALF-0.DAT", "DATA/CLRN-0.DAT"},
      {1, 2, true, true, "DATA/PALF-0.DAT", "DATA/CLRN-0.DAT"},
      {2, 0, false, false, "DATA/PALC-0.DAT", "DATA/CLRC-0.DAT"},
      {2, 2, true, false, "DATA/PALC-0.DAT", "DATA/CLRC-0.DAT"},
      {3, 0, false, true, nullptr, nullptr},
      {3, 2, true, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{c.mapType} << " flags " << int{c.flags}
                 << (c.multiplayer ? " multiplayer" : "") << (c.saveWorks ? "" : " save fails"));
    Level(c.mapType, c.flags);
    GameModeFlags[0] = c.multiplayer ? 0x10 : 0;
    CurrentLevelNumber = 17;
    saveResult_ = c.saveWorks;
    saves_.clear();
    // Clears the once-per-level save state; the tail of this test shows that a later
    // BeginLevelPalette makes stage two save again.
    BeginLevelPalette();
    // Whatever the colour table held stays when no file is loaded.
    ReserveResourceBuffer(&ColourData, kColourTableMinBytes);
    // Filling the table with 0x5A lets map type 3, which loads no CLR file, be checked by a byte
    // that is still 0x5A.
    std::memset(ColourData, 0x5A, kClrBytes);
    OnScreen(CodedPalette(2));
    // Non-zero values here mean the later checks for 0 and 1 prove that stage two itself wrote
    // them.
    FadeRunning = 1;
    PaletteEffect = 7;
    for (int run = 0; run < 2; ++run) {
      LevelPaletteStage = 2;
      UpdateLevelPalette();
      EXPECT_EQ(LevelPaletteStage, 3);
      EXPECT_EQ(PaletteEffect, 1) << "the brightness asks for the palette to be shown";
      EXPECT_EQ(FadeRunning, 0);
      EXPECT_EQ(PlatformPalette(), Palette(768, 0)) << "black on screen until the fade in";
      // Map type 3 loads no palette, so the base and game palettes are expected to be all zero.
      // BorderColour takes the first byte of whatever was loaded.
      const Palette loaded = c.palette ? FilePalette(c.palette) : Palette(768, 0);
      EXPECT_EQ(Bytes(LevelBasePalette, 768), loaded);
      EXPECT_EQ(Game(), loaded);
      EXPECT_EQ(BorderColour, loaded[0]);
      if (c.colours) {
        EXPECT_TRUE(ColourTableHolds(c.colours));
      } else {
        EXPECT_EQ(ColourData[kClrBytes - 1], 0x5A);
      }
    }
    // Once per level when it works, at every load of the palette while it fails, never in
    // a multiplayer game.
    const std::size_t expected = c.multiplayer ? 0 : c.saveWorks ? 1 : 2;
    EXPECT_EQ(saves_.size(), expected);
    for (const auto& save : saves_) {
      // Slot 1, the level number set above (17) and an empty suffix, for every save recorded.
      EXPECT_EQ(save, std::make_tuple(1, 17, std::string()));
    }
    EXPECT_EQ(LevelStartSaved, !c.multiplayer && c.saveWorks ? 1 : 0);
  }
  // The next level run saves its own start again.
  Level(0);
  GameModeFlags[0] = 0;
  saveResult_ = true;
  saves_.clear();
  BeginLevelPalette();
  LevelPaletteStage = 2;
  UpdateLevelPalette();
  EXPECT_EQ(saves_.size(), 1u);
}

// The shell fills the save slot at start-up: the level-start save reaches SaveGame (its
// hook records it).
TEST_F(PaletteTest, TheLevelStartSaveGoesThroughTheShellsSlotToSaveGame) {
  std::vector<std::string> saves;
  ScopedHook save(SaveGameHook, [&](int slot, int level, const std::string& suffix) {
    saves.push_back(std::to_string(slot) + "/" + std::to_string(level) + "/" + suffix);
    return true;
  });
  CurrentLevelNumber = 4;
  BeginLevelPalette();
  LevelPaletteStage = 2;
  UpdateLevelPalette();
  EXPECT_EQ(saves, std::vector<std::string>{"1/4/"});
  EXPECT_EQ(LevelStartSaved, 1);
}

// Only map types 0 to 2 have a brightness option (day, night, cave, in the order of `kept`). Each
// step adds 6, capped at 63. For example, brightness 4 adds 24, so any base value of 39 or more
// ends at 63. Map type 3 adds nothing.
TEST_F(LevelPalette, TheBrightnessOfTheMapTypeLiftsTheBasePaletteWithinSixBits) {
  const Palette base = CodedPalette(1);  // 0..63
  for (uint8_t mapType = 0; mapType < 4; ++mapType) {
    for (uint8_t brightness = 0; brightness <= 4; ++brightness) {
      SCOPED_TRACE(testing::Message()
                   << "map " << int{mapType} << " brightness " << int{brightness});
      // Resetting the options leaves at most one brightness non-zero, so a wrong map-type lookup
      // would show up as a lift of 0.
      GameOptions = GameOptionsRecord{};
      uint8_t* kept[3] = {&GameOptions.dayBrightness, &GameOptions.nightBrightness,
                          &GameOptions.caveBrightness};
      if (mapType < 3) {
        *kept[mapType] = brightness;
      }
      Level(mapType);
      std::memcpy(LevelBasePalette, base.data(), 768);
      PaletteEffect = 0;
      ApplyBrightness();
      const int added = mapType < 3 ? 6 * brightness : 0;
      for (int i : {0, 5, 40, 63 - added, 63}) {
        EXPECT_EQ(GamePalette[i], std::min(base[i] + added, 63)) << i;
      }
      // Brightness always asks for the palette to be shown, even for map type 3 where it added
      // nothing.
      EXPECT_EQ(PaletteEffect, 1);
    }
  }
}

// Colours 1-3 of GamePalette for the tints: every channel value the rules tell apart.
const uint8_t kTintColours[3][3] = {{0, 40, 63}, {70, 0, 40}, {63, 70, 0}};

// Tints 2 to 8 compute colours 1 to 255 and stop any running fade. Most chain to tint 1, but tint
// 8 chains to 9. Tints 1, 9 and 10 start a fade (FadeRunning becomes 1), and tint 11 does nothing.
// Tint 3 at amount 0 only caps the 70s to 63; larger amounts pull some channels down, and at 65535
// only the 40 and one 63 stay.
TEST_F(LevelPalette, EachTintComputesColoursOneToTwoFiftyFiveAndChainsToTheNext) {
  using Colours = std::vector<uint8_t>;  // colours 1-3 of EffectPalette, or empty: none shown
  struct Case {
    uint8_t effect;
    uint16_t amount;
    Colours colours;
    uint8_t next;
    uint8_t running;  // FadeRunning after
  };
  const Case cases[] = {
      {2, 0, {40, 40, 63, 63, 0, 40, 63, 63, 0}, 1, 0},
      {3, 0, {0, 40, 63, 63, 0, 40, 63, 63, 0}, 1, 0},
      {3, 85, {0, 40, 44, 51, 0, 21, 44, 63, 0}, 1, 0},
      {3, 256, {0, 40, 7, 14, 0, 0, 7, 63, 0}, 1, 0},
      {3, 65535, {0, 40, 0, 0, 0, 0, 0, 63, 0}, 1, 0},
      {4, 0, {0, 40, 63, 70, 0, 63, 63, 70, 63}, 1, 0},
      {6, 0, {63, 63, 63, 63, 32, 63, 48, 63, 32}, 1, 0},
      {7, 0, {34, 34, 34, 36, 36, 36, 44, 44, 44}, 1, 0},
      {8, 0, {48, 63, 63, 63, 48, 63, 63, 63, 48}, 9, 0},
      {1, 0, {}, 1, 1},
      {9, 0, {}, 9, 1},
      {10, 0, {}, 10, 1},
      {11, 0, {}, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tint " << int{c.effect} << " amount " << c.amount);
    // The game palette is black except colours 1 to 3, which take the channel values of
    // kTintColours.
    Palette game(768, 0);
    for (int colour = 0; colour < 3; ++colour) {
      std::memcpy(&game[3 * (colour + 1)], kTintColours[colour], 3);
    }
    SetGamePalette(game);
    std::memset(EffectPalette, 0, sizeof EffectPalette);
    // Colour 0 of EffectPalette is seeded with distinct bytes to prove that the tints skip it.
    EffectPalette[0] = 11, EffectPalette[1] = 22, EffectPalette[2] = 33;
    OnScreen(CodedPalette(2));
    LevelPaletteStage = 3;
    PaletteEffect = c.effect;
    PaletteEffectAmount = c.amount;
    // Tints that compute colours start with a fade running, so the expected 0 shows they stop it.
    // The rest start with none, so a 1 shows they began one.
    FadeRunning = c.colours.empty() ? 0 : 1;
    gSleeps.clear();
    UpdateLevelPalette();
    EXPECT_EQ(PaletteEffect, c.next);
    EXPECT_EQ(FadeRunning, c.running);
    // Every tint up to 10 requests a refresh; tint 11 leaves it clear.
    EXPECT_EQ(PaletteEffectRefresh, c.effect <= 10 ? 1 : 0);
    if (!c.colours.empty()) {
      EXPECT_EQ(Bytes(EffectPalette + 3, 9), c.colours);
      EXPECT_EQ(Bytes(EffectPalette, 3), (Palette{11, 22, 33})) << "colour 0 is left alone";
      EXPECT_EQ(PlatformPalette(), Bytes(EffectPalette, 768));
      EXPECT_EQ(Game(), game) << "the level's palette stays";
    } else if (c.running != 0) {
      // Only one step of the fade back is drawn per call; it starts from the palette on screen.
      // Tint 1 draws that step without sleeping, while 9 and 10 sleep 10 ms.
      ASSERT_EQ(shown_.size(), 1u) << "the first step of the fade back";
      EXPECT_EQ(shown_[0].palette, CodedPalette(2));
      EXPECT_EQ(gSleeps, c.effect == 1 ? std::vector<unsigned>{} : std::vector<unsigned>{10});
    } else {
      EXPECT_TRUE(shown_.empty());
    }
  }
}

// Tint 5 blackens the game palette without drawing and chains to tint 10. Tint 10 then fades the
// screen one step per call: 28 calls still leave colour on screen, and the 29th reaches black and
// ends the tint. That makes 29 shown palettes, each followed by a 10 ms sleep.
TEST_F(LevelPalette, TintFiveBlackensTheLevelAndTintTenFadesToBlackInTwentyEightSteps) {
  const Palette level = CodedPalette(1);
  SetGamePalette(level);
  OnScreen(level);
  LevelPaletteStage = 3;
  PaletteEffect = 5;
  UpdateLevelPalette();
  EXPECT_EQ(PaletteEffect, 10);
  EXPECT_EQ(Game(), Palette(768, 0));
  EXPECT_TRUE(shown_.empty()) << "nothing shown by tint 5 itself";
  for (int step = 0; step < 28; ++step) {
    UpdateLevelPalette();
    EXPECT_EQ(PaletteEffect, 10);
  }
  EXPECT_NE(PlatformPalette(), Palette(768, 0));
  UpdateLevelPalette();
  EXPECT_EQ(PaletteEffect, 0);
  EXPECT_EQ(PlatformPalette(), Palette(768, 0));
  EXPECT_EQ(shown_.size(), 29u);
  EXPECT_EQ(gSleeps, std::vector<unsigned>(29, 10));
}

// Six calls of the slow fade (tint 9) leave FadeStep at 5, so the step counts from 0 on the first
// call. Tint 1 then ends the fade at once on the level's own palette instead of continuing it.
TEST_F(LevelPalette, TintOneAfterAnUnfinishedSlowFadeEndsAtOnceOnTheLevelPalette) {
  const Palette level = CodedPalette(3);
  SetGamePalette(level);
  OnScreen(CodedPalette(1));
  LevelPaletteStage = 3;
  PaletteEffect = 9;
  for (int i = 0; i < 6; ++i) {
    UpdateLevelPalette();
  }
  EXPECT_EQ(FadeStep, 5);
  PaletteEffect = 1;  // the slow's end: no tint between
  UpdateLevelPalette();
  EXPECT_EQ(PaletteEffect, 0);
  EXPECT_EQ(FadeRunning, 0);
  EXPECT_EQ(PlatformPalette(), level);
}

// Stage 4 and above only clear the refresh flag: the stage, the tint, the screen and the sleeps
// are all left as they were.
TEST_F(LevelPalette, StagesAboveThreeDoNothingButClearTheRefresh) {
  OnScreen(CodedPalette(1));
  LevelPaletteStage = 4;
  PaletteEffect = 2;
  PaletteEffectRefresh = 1;
  UpdateLevelPalette();
  EXPECT_EQ(LevelPaletteStage, 4);
  EXPECT_EQ(PaletteEffect, 2);
  EXPECT_EQ(PaletteEffectRefresh, 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(gSleeps.empty());
}

}  // namespace
