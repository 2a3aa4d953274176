// The in-game options: each option's availability, its change, its message and whether the
// options file must be written; the flag words the options list draws from, its width.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ui.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/render_workers_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The game state, options and texts of one test ("t<n>" for text n), all put back after.
class InGameOptionsTest : public testing::Test {
 protected:
  // Member initializers run before this body, so the saved copies of the options, front-end data,
  // palette stage and speed control hold their values from before the test; the body then copies
  // the whole state block to the heap and zeroes the live block.
  InGameOptionsTest() : state_(std::make_unique<GameStateBlock>(D41A0_0)) {
    // The mode flags and palette are copied before the flags are zeroed, so the destructor can put
    // back the values the test found.
    std::memcpy(modeFlags_, GameModeFlags, sizeof modeFlags_);
    std::memcpy(palette_, GamePalette, sizeof palette_);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    GameOptions = GameOptionsRecord{0, 127, 127, 1};
    FrontEndData = FrontEndDataRecord{};
    FrontEndData.digitalSound = 0;
    FrontEndData.musicDevice = 0;
    ConfigDirty = 0;
    GameSpeed = 0;
    WizardNamesOff = 0;
    LevelPaletteStage = 3;
    PaletteEffect = 0;
    // The game-speed test sets thing 1's field to -1 to get a refusal, so the value 100 set here
    // lets the other speed presses go through.
    LocalPlayerRecord().playerIndex_0x00a_2BE4_11240 = 1;
    ThingAt(1).dword_0x8 = 100;
    // The language file goes into the temporary folder, and the CD folder points there before
    // loading, so every text n reads back as "t<n>" unless a test writes its own labels.
    cd_.Write("LANGUAGE/L0.TXT", LanguageFileWriter().Bytes());
    savedCd_ = ResolvedCdFolder;
    ResolvedCdFolder = cd_.str();
    LoadLanguageTexts(0);
  }
  // The state is restored in reverse of the constructor. The dirty flag, speed, names switch and
  // palette effect go back to zero rather than to saved values. The texts are cleared while the
  // temporary folder still exists, since cd_ is destroyed after this body.
  ~InGameOptionsTest() override {
    D41A0_0 = *state_;
    std::memcpy(GameModeFlags, modeFlags_, sizeof modeFlags_);
    std::memcpy(GamePalette, palette_, sizeof palette_);
    GameOptions = options_;
    FrontEndData = frontEnd_;
    ConfigDirty = 0;
    GameSpeed = 0;
    WizardNamesOff = 0;
    LevelPaletteStage = stage_;
    PaletteEffect = 0;
    CommandLineOptions.alternative_gamespeed_control = alternative_;
    ResolvedCdFolder = savedCd_;
    ClearGameTexts();
  }
  // The notification buffer is read as a C string, so it stops at the first NUL. Clearing byte 0
  // therefore makes this return an empty string.
  static std::string Message() {
    return LocalPlayerRecord().CurrentNotificationText_0x01c_2BFA_11258;
  }

  // This folder stands in as the CD folder; tests rewrite LANGUAGE/L0.TXT in it and reload.
  TempDir cd_;

 private:
  std::unique_ptr<GameStateBlock> state_;
  uint8_t modeFlags_[4] = {};
  uint8_t palette_[768] = {};
  GameOptionsRecord options_ = GameOptions;
  FrontEndDataRecord frontEnd_ = FrontEndData;
  uint8_t stage_ = LevelPaletteStage;
  uint8_t alternative_ = CommandLineOptions.alternative_gamespeed_control;
  std::string savedCd_;
};

// This is a shorthand for the settings inside the game state block, used by most cases.
GameSettings& Settings() { return D41A0_0.m_GameSettings; }

TEST_F(InGameOptionsTest, EachSwitchFlipsWhenOfferedAndSaysItsNewState) {
  struct Case {
    const char* what;
    uint8_t option;
    std::function<void()> offer;      // makes the option available; null: always is
    std::function<uint8_t&()> value;  // the switched byte
    const char* messageOn;            // after switching on
    const char* messageOff;           // after switching off
    bool dirty;
  };
  // Switch numbers are not contiguous (1, 2, 5, 9, 11–15). Only help marks the options file dirty.
  const std::vector<Case> cases = {
      {"help", 1, nullptr, []() -> uint8_t& { return GameOptions.help; }, "t400", "t401", true},
      {"sound", 2, [] { FrontEndData.digitalSound = 1; },
       []() -> uint8_t& { return FrontEndData.soundOn; }, "t390", "t391", false},
      {"fly assistant", 5, nullptr, []() -> uint8_t& { return D41A0_0.byte_0x36DEA_fly_asistant; },
       "t398", "t399", false},
      {"reflections", 9, [] { D41A0_0.str_0x21AA.creflections_0x21AA = 1; },
       []() -> uint8_t& { return Settings().m_Graphics.m_wReflections; }, "t359", "t360", false},
      {"shadows", 11, [] { D41A0_0.str_0x21AA.cshadows_0x21AB = 1; },
       []() -> uint8_t& { return Settings().m_Graphics.m_wShadows; }, "t357", "t358", false},
      {"lights", 12, [] { D41A0_0.str_0x21B6.clights_0x21B6 = 1; },
       []() -> uint8_t& { return Settings().str_0x2196.m_wDynamicLighting; }, "t395", "t396",
       false},
      // kept: the labels of transparency stand reversed; the mini map says 365 + its state.
      {"transparency", 14, [] { D41A0_0.str_0x21B6.ctransparency_0x21B8 = 1; },
       []() -> uint8_t& { return Settings().str_0x2196.transparency_0x2198; }, "t441", "t440",
       false},
      {"mini map", 13, nullptr, []() -> uint8_t& { return Settings().m_Display.m_wMiniMap; },
       "t366", "t365", false},
      {"flat", 15, [] { D41A0_0.str_0x21B6.cflat_0x21B9 = 1; },
       []() -> uint8_t& { return Settings().str_0x2196.flat_0x2199; }, "t442", "t443", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An offered case first proves that, before the offer, a press leaves the byte at 0 and shows
    // no message.
    if (c.offer) {
      c.value() = 0;
      ToggleGameOption(c.option, false, false);
      EXPECT_EQ(c.value(), 0) << "not offered";
      EXPECT_EQ(Message(), "");
      c.offer();
    }
    // Starting from 7 shows that the switch writes 0 and then 1, not an inverted or incremented
    // byte.
    c.value() = 7;  // any non-zero value is on
    ConfigDirty = 0;
    ToggleGameOption(c.option, false, false);
    EXPECT_EQ(c.value(), 0);
    EXPECT_EQ(Message(), c.messageOff);
    EXPECT_EQ(ConfigDirty, c.dirty ? 1 : 0);
    ToggleGameOption(c.option, false, false);
    EXPECT_EQ(c.value(), 1);
    EXPECT_EQ(Message(), c.messageOn);
    // The message is cleared so that the next case's "not offered" check sees an empty string.
    LocalPlayerRecord().CurrentNotificationText_0x01c_2BFA_11258[0] = '\0';
  }
}

// Brightness runs 0–4 and view size 16–40. Without clamp, a step past an end wraps to the other
// end; with clamp, it stays. An out-of-range brightness of 9 pressed up becomes 0.
TEST_F(InGameOptionsTest, BrightnessAndViewSizeWrapFromTheKeysAndStopInTheList) {
  struct Case {
    uint8_t option;
    uint8_t mapType;
    uint8_t before;
    bool down, clamp;
    uint8_t after;
  };
  for (const Case& c :
       {Case{6, 0, 4, false, false, 0}, Case{6, 1, 0, true, false, 4},
        Case{6, 2, 4, false, true, 4}, Case{6, 0, 0, true, true, 0}, Case{6, 1, 2, false, false, 3},
        Case{6, 0, 9, false, false, 0}, Case{8, 0, 40, false, false, 16},
        Case{8, 0, 16, true, false, 40}, Case{8, 0, 40, false, true, 40},
        Case{8, 0, 16, true, true, 16}, Case{8, 0, 30, true, false, 29}}) {
    SCOPED_TRACE(testing::Message()
                 << int(c.option) << " map " << int(c.mapType) << " from " << int(c.before)
                 << (c.down ? " down" : " up") << (c.clamp ? " clamped" : ""));
    // The map type selects which brightness moves: 0 day, 1 night, 2 cave.
    D41A0_0.str_2FECE.MapType = c.mapType;
    uint8_t* levels[] = {&GameOptions.dayBrightness, &GameOptions.nightBrightness,
                         &GameOptions.caveBrightness};
    uint8_t& value = c.option == 6 ? *levels[c.mapType] : Settings().m_Graphics.m_wViewPortSize;
    value = c.before;
    ConfigDirty = 0;
    PaletteEffect = 0;
    ToggleGameOption(c.option, c.down, c.clamp);
    EXPECT_EQ(value, c.after);
    // Only brightness marks the options file dirty; the view size is not written.
    EXPECT_EQ(ConfigDirty, c.option == 6 ? 1 : 0);
    EXPECT_EQ(Message(), "");
  }
  // Not before the level's palette shows, nor while a palette change is pending; a map
  // type past cave changes no level but still asks for the palette.
  GameOptions.dayBrightness = 1;
  GameOptions.nightBrightness = 0;
  GameOptions.caveBrightness = 0;
  D41A0_0.str_2FECE.MapType = 0;
  PaletteEffect = 1;
  ToggleGameOption(6, false, false);
  PaletteEffect = 0;
  LevelPaletteStage = 2;
  ToggleGameOption(6, false, false);
  EXPECT_EQ(GameOptions.dayBrightness, 1);
  LevelPaletteStage = 3;
  // Map type 3 selects no level, so all three brightnesses keep their values, yet the palette
  // effect is still set to 1.
  D41A0_0.str_2FECE.MapType = 3;
  ToggleGameOption(6, false, false);
  EXPECT_EQ(GameOptions.dayBrightness, 1);
  EXPECT_EQ(GameOptions.nightBrightness, 0);
  EXPECT_EQ(GameOptions.caveBrightness, 0);
  EXPECT_EQ(PaletteEffect, 1);
  // Stereo output holds the view size.
  Settings().m_Graphics.m_wViewPortSize = 30;
  Settings().m_Display.m_uiScreenSize = 1;
  ToggleGameOption(8, false, false);
  EXPECT_EQ(Settings().m_Graphics.m_wViewPortSize, 30);
}

// With the alternative control (1), up steps 0→1→2→0, while down goes 0→2, 1→2 and 2→0. With the
// default control (0), up from 0 gives 1 and down from 0 gives 2, and either key from a non-zero
// speed returns to 0. The message is text 381 plus the new speed.
TEST_F(InGameOptionsTest, GameSpeedStepsByTheChosenControlAndIsRefusedWhereItWouldDesync) {
  struct Case {
    uint8_t alternative;
    uint8_t before;
    bool down;
    uint8_t after;
  };
  for (const Case& c :
       {Case{1, 0, false, 1}, Case{1, 1, false, 2}, Case{1, 2, false, 0}, Case{1, 0, true, 2},
        Case{1, 1, true, 2}, Case{1, 2, true, 0}, Case{0, 0, false, 1}, Case{0, 0, true, 2},
        Case{0, 1, false, 0}, Case{0, 2, true, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << int(c.alternative) << ": " << int(c.before) << (c.down ? " down" : " up"));
    CommandLineOptions.alternative_gamespeed_control = c.alternative;
    GameSpeed = c.before;
    ToggleGameOption(7, c.down, false);
    EXPECT_EQ(GameSpeed, c.after);
    EXPECT_EQ(Message(), "t" + std::to_string(381 + c.after));
  }
  // Each of the three presses starts from speed 0, so any accepted press would leave 1. The one
  // check at 229 proves that a -1 in thing 1's field, mode flag 0x10, and an active recording each
  // refuse the change.
  GameSpeed = 0;
  ThingAt(1).dword_0x8 = -1;
  ToggleGameOption(7, false, false);
  ThingAt(1).dword_0x8 = 100;
  GameModeFlags[0] = 0x10;
  ToggleGameOption(7, false, false);
  GameModeFlags[0] = 0;
  {
    // The hook holds only inside this block, so the recording check is restored before the
    // assertion.
    ScopedHook<bool()> recording(ShellServices.recordingIsRecording, [] { return true; });
    ToggleGameOption(7, false, false);
  }
  EXPECT_EQ(GameSpeed, 0);
}

// Option 17 sets the names-off flag to 1 with t403, and the next press shows t402.
TEST_F(InGameOptionsTest, NamesDebugDisplayAndTheMultiplayerFlyAssistant) {
  ToggleGameOption(17, false, false);
  EXPECT_EQ(WizardNamesOff, 1);
  EXPECT_EQ(Message(), "t403");
  ToggleGameOption(17, false, false);
  EXPECT_EQ(Message(), "t402");

  // Each press of option 20 steps the debug byte through the cycle 0→8→72→64→0. A value outside
  // the cycle, such as 9, is left as it is.
  uint8_t& debug = LocalPlayerRecord().ShowDebugTextFlag_0x005_2BE0_11235;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    ToggleGameOption(20, false, false);
    seen.push_back(debug);
  }
  EXPECT_EQ(seen, (std::vector<int>{8, 72, 64, 0, 8}));
  debug = 9;
  ToggleGameOption(20, false, false);
  EXPECT_EQ(debug, 9);

  // Under mode flag 0x10, option 5 can turn the fly assistant off but not back on, and neither
  // press shows a message.
  GameModeFlags[0] = 0x10;
  D41A0_0.byte_0x36DEA_fly_asistant = 1;
  LocalPlayerRecord().CurrentNotificationText_0x01c_2BFA_11258[0] = '\0';
  ToggleGameOption(5, false, false);
  EXPECT_EQ(D41A0_0.byte_0x36DEA_fly_asistant, 0);
  ToggleGameOption(5, false, false);
  EXPECT_EQ(D41A0_0.byte_0x36DEA_fly_asistant, 0);
  EXPECT_EQ(Message(), "");
}

// The thread count cycles only on the HD renderer. The Original and NG renderers, and no renderer
// at all, give no message.
TEST_F(InGameOptionsTest, RenderThreadsCycleOneToSevenThenOffOnlyOnTheHdRenderer) {
  // The process-wide renderer is moved out and put back at the end, so the test's renderers never
  // replace it for good.
  std::unique_ptr<GameRenderInterface> saved = std::move(ActiveGameRender);

  for (RendererKind other : {RendererKind::Original, RendererKind::NG}) {
    ActiveGameRender = MakeGameRender(other, HdRenderSettings{});
    ToggleGameOption(19, false, false);
    EXPECT_EQ(Message(), "") << "no workers to cycle";
  }
  ActiveGameRender.reset();
  ToggleGameOption(19, false, false);
  EXPECT_EQ(Message(), "") << "no renderer outside a level";

  // Eight cores let all seven workers start, whatever machine runs the test.
  const ScopedWorkerMachine machine(8);  // room for every worker, whatever runs the test
  ActiveGameRender = MakeGameRender(RendererKind::HD, HdRenderSettings{});
  auto& hd = dynamic_cast<GameRenderHD&>(*ActiveGameRender);
  for (int press = 1; press <= 7; ++press) {
    ToggleGameOption(19, false, false);
    // After press n there are exactly n workers, up to 7; press 8 turns rendering off with 0
    // workers, and press 9 starts again at 1.
    EXPECT_EQ(Message(), "Multi-thread render ON: Number of Threads: " + std::to_string(press));
    EXPECT_EQ(RenderWorkerCount(hd), press);
  }
  ToggleGameOption(19, false, false);
  EXPECT_EQ(RenderWorkerCount(hd), 0);
  EXPECT_EQ(Message(), "Multi-thread render OFF");
  ToggleGameOption(19, false, false);
  EXPECT_EQ(Message(), "Multi-thread render ON: Number of Threads: 1");
  EXPECT_EQ(RenderWorkerCount(hd), 1);
  EXPECT_EQ(ConfigDirty, 0) << "the thread count is not an option of the file";
  ActiveGameRender = std::move(saved);
}

// Where the process may use fewer cores than the cycle's workers need, the cycle turns off
// once a press adds no worker, and names only counts that run.
TEST_F(InGameOptionsTest, RenderThreadsCycleReachesOffOnASmallMachine) {
  // The worker count stays below the usable cores. With 4 cores, the fourth press finds no room
  // and turns rendering off; with 1 core, every press shows OFF.
  struct Case {
    uint32_t usableCores;
    std::vector<std::string> messages;  // one press each
  };
  const std::string on = "Multi-thread render ON: Number of Threads: ";
  const std::string off = "Multi-thread render OFF";
  const Case cases[] = {
      {4, {on + "1", on + "2", on + "3", off, on + "1"}},
      {2, {on + "1", off, on + "1", off}},
      {1, {off, off}},
  };
  std::unique_ptr<GameRenderInterface> saved = std::move(ActiveGameRender);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usableCores);
    // The third argument sets the usable cores, and the guard lasts only for this case.
    const ScopedWorkerMachine machine(8, 0, c.usableCores);
    ActiveGameRender = MakeGameRender(RendererKind::HD, HdRenderSettings{});
    auto& hd = dynamic_cast<GameRenderHD&>(*ActiveGameRender);
    for (const std::string& expected : c.messages) {
      ToggleGameOption(19, false, false);
      EXPECT_EQ(Message(), expected);
      EXPECT_LT(RenderWorkerCount(hd), static_cast<int>(c.usableCores));
    }
    ActiveGameRender.reset();
  }
  ActiveGameRender = std::move(saved);
}

TEST_F(InGameOptionsTest, HelpStartsAfreshWhenSwitchedOnAndSaysWhenThereIsNone) {
  int resets = 0;
  uint8_t helpAfterReset = 1;
  const uint8_t savedDefault = PanelHelpOnDefault;
  const int8_t savedHover = HelpState.PauseMenuHover;
  // The hook counts panel resets and sets the default help flag to this case's help data, standing
  // in for the panel reset.
  ScopedInGameHooks reset({.resetGamePanels = [&] {
    ++resets;
    PanelHelpOnDefault = helpAfterReset;
  }});
  struct Case {
    const char* name;
    uint8_t before, helpData;
    uint8_t after;
    int resets;
    const char* message;
    uint8_t dirty;
    int hover;
  };
  // Any non-zero help byte, such as 9, counts as on, so a press turns it off without a reset.
  // Turning help on always resets the panels, but when the reset leaves no help data, help stays
  // 0, "No Help Data" shows, the file is not dirty and the pause-menu hover keeps its value of 2.
  const Case cases[] = {
      {"on", 0, 1, 1, 1, "t400", 1, -1},
      {"off: no reset", 1, 1, 0, 0, "t401", 1, -1},
      {"any other value is on", 9, 1, 0, 0, "t401", 1, -1},
      {"on without help data", 0, 0, 0, 1, "No Help Data", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resets = 0;
    helpAfterReset = c.helpData;
    GameOptions.help = c.before;
    ConfigDirty = 0;
    HelpState.PauseMenuHover = 2;
    ToggleGameOption(1, false, false);
    EXPECT_EQ(GameOptions.help, c.after);
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(Message(), c.message);
    // Every case shows its message with 3 in this word and a duration of 50.
    EXPECT_EQ(int(LocalPlayerRecord().word_0x04f_2C2D_11309), 3);
    EXPECT_EQ(int(LocalPlayerRecord().CurrentNotificationDuration_0x04d_2C2B_11307), 50);
    EXPECT_EQ(ConfigDirty, c.dirty);
    EXPECT_EQ(HelpState.PauseMenuHover, c.hover);
  }
  // Both globals are restored by hand because the fixture does not save them.
  PanelHelpOnDefault = savedDefault;
  HelpState.PauseMenuHover = savedHover;
}

// The second argument lands in word_0x04f and the third in the duration; only the first 48
// characters of the text are kept.
TEST_F(InGameOptionsTest, AMessageIsCutToFortyEightCharacters) {
  const std::string sixty(60, 'm');
  ShowPlayerMessage(sixty.c_str(), 4, 77);
  EXPECT_EQ(Message(), std::string(48, 'm'));
  EXPECT_EQ(int(LocalPlayerRecord().CurrentNotificationDuration_0x04d_2C2B_11307), 77);
  EXPECT_EQ(int(LocalPlayerRecord().word_0x04f_2C2D_11309), 4);
  ShowPlayerMessage("short", 3, 50);
  EXPECT_EQ(Message(), "short");
}

// Even with every device and option at zero, bits 0x20 and 0x80 are on, and 0x1, 0xF0, 0x1000 and
// 0x10000 are available.
TEST_F(InGameOptionsTest, TheFlagWordsFollowTheDevicesCapabilitiesAndOptions) {
  FrontEndData.digitalSound = 0;
  FrontEndData.musicDevice = 0;
  FrontEndData.soundOn = 0;
  FrontEndData.musicOn = 0;
  GameOptions.help = 0;
  WizardNamesOff = 1;
  UpdateOptionFlags();
  EXPECT_EQ(OptionFlags.available, 0x1u | 0xF0 | 0x1000 | 0x10000);
  EXPECT_EQ(OptionFlags.on, 0x20u | 0x80);

  // Turning on the sound and music devices, sky, resolution, help, speed 2 and names makes 0x2,
  // 0x4, 0x200 and 0x8000 available, and turns on 0x1, 0x40, 0x200 and 0x10000.
  FrontEndData.digitalSound = 1;
  FrontEndData.musicDevice = 1;
  D41A0_0.str_0x21AA.csky_0x21AC = 1;
  D41A0_0.str_0x21B2.cresolution_0x21B4 = 1;
  GameOptions.help = 1;
  GameSpeed = 2;
  Settings().m_Graphics.m_wSky = 1;
  WizardNamesOff = 0;
  UpdateOptionFlags();
  EXPECT_EQ(OptionFlags.available, 0x7u | 0xF0 | 0x200 | 0x1000 | 0x8000 | 0x10000);
  EXPECT_EQ(OptionFlags.on, 0x1u | 0x20 | 0x40 | 0x80 | 0x200 | 0x10000);
}

TEST_F(InGameOptionsTest, TheListIsAsWideAsItsLongestLabelPastAByte) {
  LanguageFileWriter file;
  struct Case {
    std::size_t longest;
    uint16_t width;
  };
  // Text 442 is made the longest label. Its length sets the width: 4 letters give 40, 30 give 250,
  // 31 give 256 and 40 give 328, so the width needs more than a byte.
  for (const Case& c : {Case{4, 40}, Case{30, 250}, Case{31, 256}, Case{40, 328}}) {
    SCOPED_TRACE(c.longest);
    file.Text(442, std::string(c.longest, 'w'));
    cd_.Write("LANGUAGE/L0.TXT", file.Bytes());
    LoadLanguageTexts(0);
    EXPECT_EQ(OptionsMenuWidth(), c.width);
  }
  // Option 14 takes its on label from text 441, keeping its reversed labels, and option 18 has no
  // on label.
  EXPECT_EQ(OptionLabelTexts(14).on, 441);
  EXPECT_EQ(OptionLabelTexts(18).on, 0);
}

}  // namespace
