// The pause and its menu, the confirm dialog, the options list and the volume slider: the
// pause's nesting with the stereo output, the hit tests at several scales, the dialog's keys
// and buttons with save and load succeeding or failing, the slider following the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/level_palette.h"
#include "engine/world/update_all_things.h"
#include "regression/harness.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/save_slot_writer.h"
#include "tests/support/sprite_book.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Sprite 178 sets the pause menu: 100 x 20 gives rh 20 s and mw 102 s.
class PauseMenuTest : public InGameTest {
 protected:
  // The hooks record each player menu state set as "state N" and each planar output setup as
  // "planar" in `calls_`, which the tests count.
  PauseMenuTest()
      : hooks_({.setPlayerMenuState =
                    [this](PlayerRecord&, uint16_t state, bool, uint8_t) {
                      calls_.push_back("state " + std::to_string(state));
                    },
                .setupPlanarOutput = [this] { calls_.push_back("planar"); }}) {
    // A solid 100 x 20 sprite 178 goes into the map-type sprite set's descriptors; the menu's row
    // height and width are taken from it.
    hud_.Solid(178, 100, 20);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    ConfirmKind = 0;
    SaveSlotValid = 0;
    PauseMenuHidden = 0;
    VolumeSliderKind = 0;
    ConfigDirty = 0;
    GameOptions.soundVolume = 64;
    GameOptions.musicVolume = 64;
    HelpState.PauseMenuHover = 0;
    // Cleared so that the only keys down are the ones a test holds with Hold.
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    // The file buffer is owned by `fileBuffer_` and is set back to null in the destructor before
    // that vector is freed.
    ProcessBuffers.fileBuffer = fileBuffer_.data();
    // Points the game folder at the temporary directory, so the save slot files written under
    // game_/SAVE are the ones the pause reads.
    ConfigGlobals.gameFolder = game_.str();
  }
  ~PauseMenuTest() override {
    ConfirmKind = 0;
    SaveSlotValid = 0;
    PauseMenuHidden = 0;
    MessageLinesHidden = 0;
    VolumeSliderKind = 0;
    ConfigDirty = 0;
    MenuWidth = 0;
    CurrentLevelNumber = level_;
    LevelPaletteStage = paletteStage_;
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    ProcessBuffers.fileBuffer = nullptr;
  }
  // Stores the scan code itself in its slot, which is non-zero for any scan but 0.
  static void Hold(uint8_t scan) { PlatformState.keyState[scan] = scan; }
  static void At(int x, int y) {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
  // Replaces the input flags whole, so an earlier click never lingers.
  static void Click(uint32_t flags) { ExternalControlState.InputFlags = flags; }
  // Command and Arg read the action byte and the first argument byte of the packet the menu code
  // writes.
  static uint8_t Command() { return Packet().PlayerAction_byte0; }
  static uint8_t Arg() { return Packet().str_0x6E3E_byte1; }
  static void Screen(int width, int height, uint8_t mode, int uiScale) {
    ScreenWidth = uint16_t(width);
    ScreenHeight = uint16_t(height);
    ScreenMode = mode;
    ConfigGlobals.gameUiScale = uiScale;
  }

  std::vector<std::string> calls_;
  SpriteBook hud_;
  TempDir game_;

 private:
  std::vector<uint8_t> fileBuffer_ = std::vector<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
  // These members are read from the globals before the constructor body changes them, so the
  // destructor can put the original values back.
  uint8_t paletteStage_ = LevelPaletteStage;
  ScopedInGameHooks hooks_;
  int16_t level_ = CurrentLevelNumber;
};

TEST_F(PauseMenuTest, PausingSuspendsTheStereoOutputOnceAndResumingRestoresIt) {
  StereoMode() = 1;
  // Pausing with stereo mode 1 turns it to 0, saves 1, sets the count to 1 and clears the hover to
  // -1.
  TogglePause();
  EXPECT_TRUE(GamePaused());
  EXPECT_EQ(StereoMode(), 0);
  EXPECT_EQ(SavedStereoMode, 1);
  EXPECT_EQ(PauseStereoCount, 1);
  EXPECT_EQ(HelpState.PauseMenuHover, -1);
  // A menu over the pause nests the suspension without touching the saved mode.
  SuspendStereoForPause();
  EXPECT_EQ(PauseStereoCount, 2);
  EXPECT_EQ(SavedStereoMode, 1);
  // Unpausing takes the count from 2 to 1, so stereo stays off. Only the drop from 1 to 0, at the
  // last toggle of this test, restores it and sets up planar output once.
  TogglePause();
  EXPECT_FALSE(GamePaused());
  EXPECT_EQ(PauseStereoCount, 1);
  EXPECT_EQ(StereoMode(), 0) << "restored only when the count falls back from 1";
  TogglePause();
  TogglePause();
  EXPECT_EQ(PauseStereoCount, 1);
  EXPECT_EQ(StereoMode(), 0);
  PauseStereoCount = 1;
  TogglePause();  // pause: the count is not 0, so nothing more is saved
  TogglePause();
  EXPECT_EQ(PauseStereoCount, 1);
  PauseStereoCount = 0;
  SavedStereoMode = 1;
  StereoMode() = 1;
  TogglePause();
  TogglePause();
  EXPECT_EQ(StereoMode(), 1);
  EXPECT_EQ(PauseStereoCount, 0);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "planar"), 1);
  // There are eight TogglePause calls in this test, and each one records "state 0".
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "state 0"), 8) << "each toggle re-enters";
}

TEST_F(PauseMenuTest, ResumingShowsTheMenuAgainAndARefusedPauseStillRefreshesTheSlot) {
  CurrentLevelNumber = 7;
  D41A0_0.dword_0x4 = 0x1234;
  SaveSlotSpec slot;
  slot.level = 7;
  slot.levelId = 0x1234;
  WriteSaveSlot(game_.path() / "SAVE", 0, slot);

  // With this byte set the pause is refused, yet SaveSlotValid is still set from the slot file
  // written above.
  D41A0_0.byte_0x36E0B = 0x02;
  TogglePause();
  EXPECT_FALSE(GamePaused());
  EXPECT_EQ(SaveSlotValid, 1);
  EXPECT_TRUE(calls_.empty()) << "a refused pause changes no menu state";

  // With the slot's map file removed, the next pause finds the slot invalid again.
  std::filesystem::remove(game_.path() / "SAVE" / "SMAP1.DAT");
  D41A0_0.byte_0x36E0B = 0;
  PauseMenuHidden = 1;
  TogglePause();
  EXPECT_TRUE(GamePaused());
  EXPECT_EQ(SaveSlotValid, 0);
  TogglePause();
  EXPECT_EQ(PauseMenuHidden, 0);
}

// Items 2 and 3 share row 2, split at x0 + mw / 2 (268 + 51 = 319), and options (item 4) is row 3.
// So y 179 is its last pixel, and at scale 2 the last pixel is 340 + 3 × 40 + 39 = 499, with x 858
// + 204 - 1 = 1061.
TEST_F(PauseMenuTest, MenuHitsAtEachScale) {
  struct Case {
    const char* name;
    int width, height;
    uint8_t mode;
    int uiScale;
    int x, y;
    int wantItem;  // the hover; -1 none
    uint8_t wantCommand, wantArg, wantKind;
  };
  // Reference: mw 102, rh 20, x0 = 268, y0 = 100 (rows 100, 120, 140, 160, 180).
  // 1920 x 1080 at 2: mw 204, rh 40, x0 858, y0 (1080 - 160) / 2 - 120 = 340.
  const std::vector<Case> cases = {
      {"save", 640, 480, 8, 1, 270, 105, 0, 20, 13, 3},
      {"load without a save", 640, 480, 8, 1, 300, 125, 1, 0, 0, 0},
      {"sound half", 640, 480, 8, 1, 318, 145, 2, 20, 10, 0},
      {"music half", 640, 480, 8, 1, 319, 145, 3, 20, 10, 0},
      {"options", 640, 480, 8, 1, 369, 179, 4, 20, 9, 0},
      {"left of the menu", 640, 480, 8, 1, 267, 105, -1, 0, 0, 0},
      {"right of the menu", 640, 480, 8, 1, 370, 105, -1, 0, 0, 0},
      {"below row 3", 640, 480, 8, 1, 300, 180 + 20, -1, 0, 0, 0},
      {"320 x 200 is the reference", 320, 200, 1, 3, 270, 105, 0, 20, 13, 3},
      {"scale 2: save", 1920, 1080, 8, 2, 858, 340, 0, 20, 13, 3},
      {"scale 2: music half", 1920, 1080, 8, 2, 960, 420, 3, 20, 10, 0},
      {"scale 2: options bottom row", 1920, 1080, 8, 2, 1061, 499, 4, 20, 9, 0},
      {"scale 2: below", 1920, 1080, 8, 2, 900, 500, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen(c.width, c.height, c.mode, c.uiScale);
    // Set to 1 on each pass; the next test shows the menu ignoring clicks while it is 0.
    GameModeFlags[2] = 1;
    Packet() = {};
    ConfirmKind = 0;
    VolumeSliderKind = 0;
    At(c.x, c.y);
    Click(kRightClick);
    HandlePauseMenuClick();
    EXPECT_EQ(HelpState.PauseMenuHover, c.wantItem);
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(ConfirmKind, c.wantKind);
    EXPECT_EQ(ExternalControlState.InputFlags, 0u) << "any click is consumed";
  }
}

// With GameModeFlags[2] at 0 the click stays in the input flags. With a slider open or the menu
// hidden, no command is written, but the click is consumed and the hover reset.
TEST_F(PauseMenuTest, TheMenuIsInertUnpausedHiddenOrUnderASlider) {
  GameModeFlags[2] = 0;
  At(270, 105);
  Click(kLeftClick);
  HandlePauseMenuClick();
  EXPECT_EQ(ExternalControlState.InputFlags, kLeftClick);
  GameModeFlags[2] = 1;
  VolumeSliderKind = 1;
  HandlePauseMenuClick();
  EXPECT_EQ(Command(), 0);
  VolumeSliderKind = 0;
  PauseMenuHidden = 1;
  HandlePauseMenuClick();
  EXPECT_EQ(Command(), 0);
  EXPECT_EQ(HelpState.PauseMenuHover, -1);
  EXPECT_EQ(ExternalControlState.InputFlags, 0u);
  // Over the map the questions and the list open in their map states.
  PauseMenuHidden = 0;
  Local().MenuState_0x3DF_2BE4_12221 = 6;
  SaveSlotValid = 1;
  // With the menu state at 6, rows 1, 3 and 2 (y 125, 165, 145) give arguments 14, 11 and 12.
  for (auto [y, arg] : std::vector<std::pair<int, int>>{{125, 14}, {165, 11}, {145, 12}}) {
    Packet() = {};
    At(300, y);
    Click(kLeftClick);
    HandlePauseMenuClick();
    EXPECT_EQ(Arg(), arg) << y;
  }
}

// Enter answers yes and Escape no. Any other key is swallowed without an answer. While a key is
// pending, the click flags are left untouched; LastKeyScan is always cleared.
TEST_F(PauseMenuTest, TheDialogsKeysAndButtons) {
  struct Case {
    const char* name;
    uint8_t key;
    uint32_t flags;
    int x, y;  // the pointer
    bool answered;
    bool yes;
  };
  // The origin is (270, 104): yes 270..319, no 320..369, rows 104..135.
  const std::vector<Case> cases = {
      {"Enter is yes", 28, 0, 0, 0, true, true},
      {"Escape is no", 1, 0, 0, 0, true, false},
      {"another key is swallowed", 57, kLeftClick, 275, 110, false, false},
      {"a click on yes", 0, kLeftClick, 270, 104, true, true},
      {"a right click on no", 0, kRightClick, 369, 135, true, false},
      {"between the buttons' ends: no", 0, kLeftClick, 320, 110, true, false},
      {"left of yes", 0, kLeftClick, 269, 110, false, false},
      {"right of no", 0, kLeftClick, 370, 110, false, false},
      {"below", 0, kLeftClick, 300, 136, false, false},
      {"nothing", 0, 0, 300, 110, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    Local().MenuState_0x3DF_2BE4_12221 = 13;
    PreviousMenuState = 0;
    ConfirmKind = kConfirmQuit;
    LastKeyScan = c.key;
    At(c.x, c.y);
    Click(c.flags);
    HandleConfirmDialogClick();
    EXPECT_EQ(LastKeyScan, 0);
    if (c.key != 0) {
      EXPECT_EQ(ExternalControlState.InputFlags, c.flags) << "with a key the clicks wait";
    } else {
      EXPECT_EQ(ExternalControlState.InputFlags, 0u);
    }
    if (!c.answered) {
      EXPECT_EQ(Command(), 0);
      EXPECT_EQ(ConfirmKind, kConfirmQuit);
    } else if (c.yes) {
      // Yes to the quit question writes command 29 and clears ConfirmKind. No writes command 20
      // with the previous menu state, which is 0 here, as its argument.
      EXPECT_EQ(Command(), 29) << "yes to the quit question quits the level";
      EXPECT_EQ(ConfirmKind, 0);
    } else {
      EXPECT_EQ(Command(), 20);
      EXPECT_EQ(Arg(), 0);
    }
  }
}

// Loads a language file from a temporary CD folder so the messages are built from its texts; the
// CD folder and the texts are put back at the end.
TEST_F(PauseMenuTest, YesToSaveAndLoad) {
  TempDir cd;
  cd.Write("LANGUAGE/L0.TXT", LanguageFileWriter().Bytes());
  const std::string savedCd = ResolvedCdFolder;
  ResolvedCdFolder = cd.str();
  LoadLanguageTexts(0);
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t slotValid;
    bool result;
    const char* wantCalls;
    const char* wantMessage;  // "" none
  };
  // A load with no valid slot calls nothing and leaves the message empty. A save runs whatever
  // SaveSlotValid was before.
  const std::vector<Case> cases = {
      {"load", kConfirmLoad, 1, true, "load", "t423:OK."},
      {"load failing", kConfirmLoad, 1, false, "load", "t423:t429."},
      {"load without a valid slot", kConfirmLoad, 0, true, "", ""},
      {"save", kConfirmSave, 0, true, "save", "t424:OK."},
      {"save failing", kConfirmSave, 1, false, "save", "t424:t429."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string called;
    ScopedHook load(ShellServices.loadGame, [&](int slot, int16_t level, uint8_t regression) {
      EXPECT_EQ(slot, 0);
      EXPECT_EQ(level, 9);
      EXPECT_EQ(regression, 0);
      called += "load";
      return c.result;
    });
    ScopedHook save(ShellServices.saveGame, [&](int slot, int level, const std::string& suffix) {
      EXPECT_EQ(slot, 0);
      EXPECT_EQ(level, 9);
      EXPECT_EQ(suffix, "");
      called += "save";
      return c.result;
    });
    CurrentLevelNumber = 9;
    // The local index is 1, so the menu command lands in playerInputs_0x6E3E[1], while the
    // notification is still written into record 0.
    D41A0_0.LevelIndex_0xc = 1;  // the message still goes to record 0
    D41A0_0.array_0x2BDE[0].CurrentNotificationText_0x01c_2BFA_11258[0] = 0;
    Packet() = {};
    D41A0_0.playerInputs_0x6E3E[1] = {};
    PreviousMenuState = 6;
    ConfirmKind = c.kind;
    SaveSlotValid = c.slotValid;
    LastKeyScan = 28;
    HandleConfirmDialogClick();
    EXPECT_EQ(called, c.wantCalls);
    EXPECT_STREQ(D41A0_0.array_0x2BDE[0].CurrentNotificationText_0x01c_2BFA_11258, c.wantMessage);
    EXPECT_EQ(ConfirmKind, 0);
    // Every case closes onto PreviousMenuState 6: command 20 with argument 6.
    EXPECT_EQ(D41A0_0.playerInputs_0x6E3E[1].PlayerAction_byte0, 20);
    EXPECT_EQ(D41A0_0.playerInputs_0x6E3E[1].str_0x6E3E_byte1, 6);
    if (c.kind == kConfirmSave) {
      EXPECT_EQ(SaveSlotValid, 0) << "taken again after the save (no slot files here)";
    }
    D41A0_0.LevelIndex_0xc = 0;
  }
  ResolvedCdFolder = savedCd;
  ClearGameTexts();
}

TEST_F(PauseMenuTest, TheConfirmPointerLandsInTheNoButton) {
  for (auto [w, h, scale, wantX, wantY] :
       std::vector<std::array<int, 5>>{{640, 480, 3, 357, 128}, {1920, 1080, 2, 1034, 524}}) {
    Screen(w, h, 8, scale);
    ExternalControlMode = 7;
    // At 640 x 480, scale 3, the pointer is placed at (357, 128). At 1920 x 1080, scale 2, it goes
    // to (1034, 524). A click there answers no.
    PlacePointerOnConfirm();
    EXPECT_EQ(ExternalControlState.pointerX, wantX);
    EXPECT_EQ(ExternalControlState.pointerY, wantY);
    // The no button answers there.
    Packet() = {};
    ConfirmKind = kConfirmSave;
    Click(kLeftClick);
    HandleConfirmDialogClick();
    EXPECT_EQ(Command(), 20);
    EXPECT_EQ(ConfirmKind, 0);
  }
}

class OptionsListTest : public PauseMenuTest {
 protected:
  OptionsListTest() {
    // The rows are 214 wide (213..426) and 18 high from y 67, so row 5, brightness, sits at 67 +
    // 90 = 157. At scale 2 every size doubles.
    MenuWidth = 214;  // reference: x0 213, rows from 67, OK at 279..360, 377..394
    Local().MenuState_0x3DF_2BE4_12221 = 9;
    GameOptions.help = 0;
    D41A0_0.str_2FECE.MapType = 0;
  }
};

TEST_F(OptionsListTest, ClicksKeysAndTheOkButton) {
  struct Case {
    const char* name;
    int width, height, uiScale;
    uint8_t key;
    uint32_t flags;
    int x, y;
    bool closes;
    uint8_t wantHelp;
  };
  // At 1920 x 1080, scale 2: x0 = (1920 - 428) / 2 = 746, y0 = 540 - 306 = 234; OK at
  // 746 + 132 = 878..1041, 854..889.
  const std::vector<Case> cases = {
      {"a click on row 0 toggles help", 640, 480, 1, 0, kLeftClick, 213, 67, false, 1},
      {"the row's last pixel", 640, 480, 1, 0, kLeftClick, 426, 84, false, 1},
      {"left of the rows", 640, 480, 1, 0, kLeftClick, 212, 67, false, 0},
      {"right of the rows", 640, 480, 1, 0, kLeftClick, 427, 67, false, 0},
      {"row 1 is not help", 640, 480, 1, 0, kLeftClick, 300, 85, false, 0},
      {"OK", 640, 480, 1, 0, kLeftClick, 279, 377, true, 0},
      {"OK's far corner", 640, 480, 1, 0, kRightClick, 360, 394, true, 0},
      {"beside OK", 640, 480, 1, 0, kLeftClick, 278, 377, false, 0},
      {"Enter closes", 640, 480, 1, 28, 0, 0, 0, true, 0},
      {"D closes", 640, 480, 1, 32, 0, 213, 67, true, 0},
      {"another key does nothing", 640, 480, 1, 33, 0, 213, 67, false, 0},
      {"scale 2: row 0", 1920, 1080, 2, 0, kLeftClick, 746, 234, false, 1},
      {"scale 2: OK", 1920, 1080, 2, 0, kLeftClick, 878, 854, true, 0},
      {"scale 2: past OK", 1920, 1080, 2, 0, kLeftClick, 1042, 854, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen(c.width, c.height, 8, c.uiScale);
    GameOptions.help = 0;
    Packet() = {};
    LastKeyScan = c.key;
    At(c.x, c.y);
    Click(c.flags);
    HandleOptionsMenuClick();
    EXPECT_EQ(GameOptions.help, c.wantHelp);
    EXPECT_EQ(Command() == 20, c.closes);
    if (c.closes) {
      EXPECT_EQ(LastKeyScan, 0);
    }
    EXPECT_EQ(ExternalControlState.InputFlags, 0u);
  }
}

TEST_F(OptionsListTest, BrightnessStepsAndStopsAtItsEndsAndEscapeAsksToQuit) {
  LevelPaletteStage = 3;
  // A left click raises the day brightness and a right click lowers it. 4 and 0 are the ends, and
  // neither click passes them.
  for (auto [flags, before, after] : std::vector<std::array<int, 3>>{
           {kLeftClick, 3, 4}, {kLeftClick, 4, 4}, {kRightClick, 1, 0}, {kRightClick, 0, 0}}) {
    GameOptions.dayBrightness = uint8_t(before);
    // Cleared before each click, as the original comment says the frame's palette step has run.
    PaletteEffect = 0;  // the frame's palette step has run
    At(300, 67 + 5 * 18);
    Click(uint32_t(flags));
    HandleOptionsMenuClick();
    EXPECT_EQ(GameOptions.dayBrightness, after);
  }
  PaletteEffect = 0;
  // In menu state 11, Escape writes command 20 with argument 14 and opens the quit question,
  // consuming both the key and the click.
  Local().MenuState_0x3DF_2BE4_12221 = 11;
  LastKeyScan = 1;
  Click(kLeftClick);
  HandleOptionsMenuClick();
  EXPECT_EQ(Command(), 20);
  EXPECT_EQ(Arg(), 14);
  EXPECT_EQ(ConfirmKind, kConfirmQuit);
  EXPECT_EQ(LastKeyScan, 0);
  EXPECT_EQ(ExternalControlState.InputFlags, 0u);
}

class VolumeSliderTest : public PauseMenuTest {
 protected:
  VolumeSliderTest() {
    Local().MenuState_0x3DF_2BE4_12221 = 10;
    PreviousMenuState = 0;
    ExternalControlMode = 7;
  }
};

TEST_F(VolumeSliderTest, TheVolumeFollowsThePointerWhileHeld) {
  // Reference: x0 268, mw 102: track from 272, 90 long.
  struct Case {
    const char* name;
    uint8_t kind;
    int x;
    int want;
  };
  // The track runs 90 pixels from 272 and maps onto 0..127, clamped at both ends. For example, x
  // 317 is 45 pixels in, and 45 × 127 / 90 = 63.5 gives 63.
  const std::vector<Case> cases = {
      {"left end", 1, 272, 0},    {"before the track", 1, 100, 0}, {"middle", 1, 317, 63},
      {"right end", 1, 362, 127}, {"past it", 1, 5000, 127},       {"music", 2, 317, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeSliderKind = c.kind;
    GameOptions.soundVolume = 200;  // kept from the file until the slider moves
    GameOptions.musicVolume = 200;
    // Holding V (47) for sound or M (50) for music keeps the slider following the pointer with no
    // button down.
    Hold(c.kind == 1 ? 47 : 50);  // V or M: no button needed
    At(c.x, 150);
    DragVolumeSlider(0);
    EXPECT_EQ(c.kind == 1 ? GameOptions.soundVolume : GameOptions.musicVolume, c.want);
    EXPECT_EQ(VolumeSliderKind, c.kind) << "still open";
  }
}

TEST_F(VolumeSliderTest, ReleasingClosesOntoThePauseMenuRow) {
  // With neither the key nor a button held, the slider closes to the previous menu state. The
  // pointer goes to x 293 for sound and x 344 for music, equal to 268 + 102 / 4 and 268 + 3 × 102
  // / 4 rounded down, at y 150.
  for (auto [kind, wantX] : std::vector<std::pair<uint8_t, int>>{{1, 293}, {2, 344}}) {
    VolumeSliderKind = kind;
    Packet() = {};
    PreviousMenuState = 6;
    DragVolumeSlider(0);
    EXPECT_EQ(VolumeSliderKind, 0);
    EXPECT_EQ(Command(), 20);
    EXPECT_EQ(Arg(), 6);
    EXPECT_EQ(ExternalControlState.pointerX, wantX);
    EXPECT_EQ(ExternalControlState.pointerY, 150);
  }
}

TEST_F(VolumeSliderTest, AnEmptyRowSpriteMovesNothing) {
  // With sprite 178 emptied the slider has no track, so even a held left button leaves the volume
  // at 50.
  hud_.Clear(178);
  VolumeSliderKind = 1;
  GameOptions.soundVolume = 50;
  Click(kLeftHeld);
  At(300, 0);
  DragVolumeSlider(0);
  EXPECT_EQ(GameOptions.soundVolume, 50);
  PlaceVolumeSliderPointer(10);
  EXPECT_EQ(ExternalControlState.pointerX, 323) << "x0 + 5 s with no track";
}

TEST_F(VolumeSliderTest, ThePointerStartsAtTheVolumeCappedAt127) {
  // Volume 0 places the pointer at 273 and 127 at 363. 40000 is capped to 127 for the pointer
  // only; the stored volume is left as it was.
  for (auto [volume, wantX] :
       std::vector<std::pair<uint16_t, int>>{{0, 273}, {127, 363}, {40000, 363}}) {
    VolumeSliderKind = 1;
    GameOptions.soundVolume = volume;
    PlaceVolumeSliderPointer(10);
    EXPECT_EQ(ExternalControlState.pointerX, wantX);
    EXPECT_EQ(ExternalControlState.pointerY, 190);  // y0 + 9 rh / 2
    EXPECT_EQ(GameOptions.soundVolume, volume) << "kept in memory";
  }
}

}  // namespace
