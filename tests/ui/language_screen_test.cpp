// The language screen run whole on scripted menu input over language files of its own: the
// steps through the languages, the texts they load, the buttons, CONFIG.DAT written when the
// screen closes, and the start-up without CONFIG.DAT that leads to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_services.h"
#include "engine/ui/menus/language_screen.h"
#include "tests/support/config_dat_writer.h"
#include "tests/support/language_file_writer.h"
#include "tests/ui/option_screen_fixture.h"

namespace {

// Every language file written here sets only this text to "lang <n>", so the text shown tells
// which language is loaded.
constexpr int kMarkText = 444;
// The positions of the next and done buttons, as the button-look test confirms.
const ScriptedInput kClickNext = ClickAt(300, 215);
const ScriptedInput kClickDone = ClickAt(295, 105);

class LanguageScreenTest : public OptionScreenTest {
 protected:
  // The screen has no Escape: a spent script ends it with the done button.
  LanguageScreenTest() { whenSpent_ = kClickDone; }

  // Language file `name` whose marked text is "lang <n>".
  void WriteLanguage(const std::string& name, int n) const {
    // Every other text keeps the writer's default.
    dir_.Write("CD/LANGUAGE/" + name,
               LanguageFileWriter().Text(kMarkText, "lang " + std::to_string(n)).Bytes());
  }
  // The language and marked text at every menu input that saw them change.
  void RecordShownLanguages() {
    // This runs at every menu input read, and it records an entry only when the language or the
    // marked text differs from the last entry, so several frames on one language leave a single
    // entry.
    onRead_ = [this] {
      const std::pair<int, std::string> now{LanguageNumber(), GameText(kMarkText)};
      if (shown_.empty() || shown_.back() != now) {
        shown_.push_back(now);
      }
    };
  }
  std::vector<std::pair<int, std::string>> shown_;
};

TEST_F(LanguageScreenTest, TheNextButtonStepsPastTheCurrentLanguageAndWrapsAround) {
  for (int n : {0, 1, 2}) {
    WriteLanguage("L" + std::to_string(n) + ".TXT", n);
  }
  WriteLanguage("D1.TXT", 1);
  RecordShownLanguages();
  script_ = {kClickNext, kClickNext, kClickNext, kClickDone};

  EXPECT_EQ(LanguageScreen(nullptr), 1);

  // The screen starts on language 1; each next click moves to the next file's number, wrapping
  // from 2 back to 0. D1.TXT does not add a step of its own.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "lang 1"}, {2, "lang 2"}, {0, "lang 0"}, {1, "lang 1"}};
  EXPECT_EQ(shown_, expected);
  EXPECT_EQ(readsAfterScript_, 1) << "the scripted done click left (one read after it)";
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Language(1).Bytes()));
  EXPECT_EQ(pictureSets_, std::vector<int>{14}) << "without a button: the start-up's set";
}

// With only L4.TXT, one next click loads language 4 and the screen is restored in three chunk
// calls. With no file, the 7 stored just before stays as the language, and only the closing call
// is made. In both cases CONFIG.DAT is written and ConfigDirty ends at 0.
TEST_F(LanguageScreenTest, LeavingWritesConfigDatEvenWhenNothingChanged) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int language;
    const char* text;
    std::vector<ScreenChunkCall> chunks;
  };
  const std::vector<ScreenChunkCall> restore = {
      {true, 768, 0, 768}, {true, 640 * 480, 768, 168081}, {false, 0, 0, 0}};
  const std::vector<ScreenChunkCall> closeOnly = {{false, 0, 0, 0}};
  const Case cases[] = {
      {"one language file", {"L4.TXT"}, 4, "lang 4", restore},
      {"no language file", {}, 7, "", closeOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the folder each round makes sure the second case really has no language file.
    std::filesystem::remove_all(dir_.path() / "CD" / "LANGUAGE");
    for (const std::string& name : c.files) {
      WriteLanguage(name, 4);
    }
    GameOptions.wordBeforeVolumes = 7;
    // Deleting CONFIG.DAT first proves that the screen itself writes it.
    std::filesystem::remove(ConfigDat());
    ClearGameTexts();
    chunks_.clear();
    script_ = {kClickNext, kClickDone};

    LanguageScreen(nullptr);

    EXPECT_EQ(LanguageNumber(), c.language);
    EXPECT_STREQ(GameText(kMarkText), c.text);
    EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Language(c.language).Bytes()));
    EXPECT_EQ(ConfigDirty, 0);
    EXPECT_EQ(chunks_, c.chunks);
  }
}

TEST_F(LanguageScreenTest, LeavingBringsBackTheMainMenuFromPackedScreenData) {
  WriteLanguage("L2.TXT", 2);
  ExpectMainMenuBackFromPackedScreenData([] { EXPECT_EQ(LanguageScreen(nullptr), 1); });
}

// The window's close box ends the screen at the frame that reads it, with the language shown
// kept; without it a screen nobody clicks runs on (here the done click at the 50th read ends
// it, where it would run for ever).
TEST_F(LanguageScreenTest, TheWindowsCloseBoxEndsTheScreenWithTheLanguageShown) {
  WriteLanguage("L3.TXT", 3);
  // With NoInput, the spent script never clicks done, so only the close request or the fallback at
  // read 50 can end the screen.
  whenSpent_ = NoInput();
  onRead_ = [this] {
    if (reads_ == 3) {
      WindowCloseRequested = 1;
    } else if (reads_ == 50) {
      whenSpent_ = kClickDone;
    }
  };
  EXPECT_EQ(LanguageScreen(nullptr), 1);
  // The flag is reset so later tests do not start with a close request.
  WindowCloseRequested = 0;
  EXPECT_EQ(reads_, 3);
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Language(3).Bytes()));
}

// The script presses F1 once, which sets GameOptions.help to 0, and the CONFIG.DAT written on
// leaving carries that value.
TEST_F(LanguageScreenTest, F1SwitchesTheHelpLinesAndTheFileKeepsIt) {
  WriteLanguage("L0.TXT", 0);
  script_ = {PressKey(kScanF1), kClickDone};
  LanguageScreen(nullptr);
  EXPECT_EQ(GameOptions.help, 0);
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Help(0).Bytes()));
}

// Running the language action through the main menu returns true, sets the button's result to 1,
// loads picture set 12 and leaves language 2 loaded.
TEST_F(LanguageScreenTest, TheMainMenusLanguageButtonRunsTheScreenAndAsksForARedraw) {
  WriteLanguage("L2.TXT", 2);
  script_ = {kClickDone};
  MenuButton button;
  button.action = kActionLanguage;

  EXPECT_TRUE(RunMenuButtonAction(kActionLanguage, button));

  EXPECT_EQ(button.result, 1);
  EXPECT_EQ(pictureSets_, std::vector<int>{12});
  EXPECT_EQ(LanguageNumber(), 2);
}

// One pixel inside each button shows its sprite: done shows 77 at rest and 76 under the pointer,
// and next keeps 35 whether or not the pointer is over it. A press over next returns
// kLanguageScreenNext and draws next as 36.
TEST_F(LanguageScreenTest, TheDoneButtonShowsItsPressedLookUnderThePointer) {
  struct Case {
    const char* what;
    int16_t x, y;
    int nextSprite, doneSprite;
  };
  const Case cases[] = {
      {"pointer elsewhere", 10, 10, 35, 77},
      {"over next", 300, 215, 35, 77},
      {"over done", 295, 105, 35, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuPointerX = c.x;
    MenuPointerY = c.y;
    MenuButtons = 0;
    EXPECT_EQ(LanguageScreenButtons(), 0);
    EXPECT_EQ(ScreenBuffer[205 * 640 + 291], SpriteSetWriter::IndexColour(c.nextSprite));
    EXPECT_EQ(ScreenBuffer[99 * 640 + 288], SpriteSetWriter::IndexColour(c.doneSprite));
  }
  MenuPointerX = 300;
  MenuPointerY = 215;
  MenuButtons = 1;
  EXPECT_EQ(LanguageScreenButtons(), kLanguageScreenNext);
  EXPECT_EQ(ScreenBuffer[205 * 640 + 291], SpriteSetWriter::IndexColour(36));
}

// Starting without CONFIG.DAT enters the menu screen mode once and leaves it once around the
// screen. Language 3, the text of D3.TXT, ends up loaded and written, and FrontEndStep becomes 1.
TEST_F(LanguageScreenTest, AStartWithoutConfigDatChoosesTheLanguageInTheMenuMode) {
  WriteLanguage("L0.TXT", 0);
  WriteLanguage("D3.TXT", 3);
  std::vector<std::string> modes;
  ScopedHook<int()> enter(MenuHooks.enterMenuScreenMode, [&] {
    modes.push_back("enter");
    return 1;
  });
  ScopedHook<void()> leave(MenuHooks.leaveMenuScreenMode, [&] { modes.push_back("leave"); });
  const uint32_t step = FrontEndStep;
  const uint8_t subtitles = SubtitlesEnabled;
  script_ = {kClickDone};

  LoadConfigAndLanguage();

  EXPECT_EQ(modes, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(pictureSets_, std::vector<int>{14});
  EXPECT_STREQ(GameText(kMarkText), "lang 3");
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Language(3).Bytes()));
  EXPECT_EQ(FrontEndStep, 1u);
  // Both globals that the start-up changed are restored for the tests that follow.
  FrontEndStep = step;
  SubtitlesEnabled = subtitles;
}

}  // namespace
