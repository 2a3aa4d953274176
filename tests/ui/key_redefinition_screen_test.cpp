// The key screen run whole on scripted menu input: the keys each row takes or refuses, the
// defaults, and CONFIG.DAT written once when the screen closes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/menus/key_redefinition_screen.h"
#include "tests/support/config_dat_writer.h"
#include "tests/ui/option_screen_fixture.h"

namespace {

// Scan codes for the keys the scripts press. KeyName's own cases below confirm, for example, 16 as
// "Q".
constexpr uint8_t kQ = 16, kW = 17, kE = 18, kT = 20, kY = 21, kU = 22, kA = 30, kF = 33, kG = 34,
                  kH = 35;
// 77 is the code that KeyName names "RIGHT". In the defaults it belongs to row 3.
constexpr uint8_t kRight = 77;

// A click on the label band of key row `row`.
ScriptedInput ClickRow(int row) { return ClickAt(200, static_cast<int16_t>(50 + 33 * row)); }
// Click points on the defaults and done buttons. The highlight pixels checked at (273, 10) and
// (283, 381) lie near them.
const ScriptedInput kClickDefaults = ClickAt(280, 15);
const ScriptedInput kClickDone = ClickAt(290, 385);

using KeyScreenTest = OptionScreenTest;

// Ten keys fill rows 0 to 9 in turn, then Enter leaves. onRead_ records whether CONFIG.DAT already
// existed while the screen was still reading input.
TEST_F(KeyScreenTest, EachRowTakesThePressedKeyInTurnAndTheFileIsWrittenOnceOnLeaving) {
  const std::array<uint8_t, 10> chosen = {kQ, kW, kE, kT, kY, kU, kA, kF, kG, kH};
  for (uint8_t key : chosen) {
    script_.push_back(PressKey(key));
  }
  script_.push_back(PressKey(kScanEnter));
  bool fileWhileRunning = false;
  onRead_ = [&] { fileWhileRunning |= std::filesystem::exists(ConfigDat()); };

  EXPECT_EQ(KeyRedefinitionScreen(), 1);

  EXPECT_EQ(Keys(), std::vector<uint8_t>(chosen.begin(), chosen.end()));
  EXPECT_EQ(readsAfterScript_, 0) << "Enter after the last row leaves";
  EXPECT_FALSE(fileWhileRunning);
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter().Keys(chosen).Bytes()));
  EXPECT_EQ(ConfigDirty, 0);
  EXPECT_EQ(pictureSets_, std::vector<int>{15});
  // The main menu's palette and picture come back from the screen file, which is closed.
  const std::vector<ScreenChunkCall> restore = {
      {true, 768, 0, 768}, {true, 640 * 480, 768, 168081}, {false, 0, 0, 0}};
  EXPECT_EQ(chunks_, restore);
}

TEST_F(KeyScreenTest, LeavingBringsBackTheMainMenuFromPackedScreenData) {
  ExpectMainMenuBackFromPackedScreenData([] { EXPECT_EQ(KeyRedefinitionScreen(), 1); });
}

TEST_F(KeyScreenTest, KeysWithoutANameOrHeldByAnotherRowAreRefused) {
  struct Case {
    const char* what;
    std::array<uint8_t, 10> start;
    std::vector<ScriptedInput> script;
    std::array<uint8_t, 10> expected;
  };
  const std::array<uint8_t, 10> defaults = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};
  // noEnter holds no 28, which KeyName names "ENTER", so Enter is not held by another row and row
  // 0 takes it.
  const std::array<uint8_t, 10> noEnter = {72, 80, 75, 77, kT, 29, 56, 54, 42, 17};
  const Case cases[] = {
      {"F1 has no name",
       defaults,
       {PressKey(59), PressKey(kQ)},
       {kQ, 80, 75, 77, 28, 29, 56, 54, 54, 56}},
      {"keys outside the table",
       defaults,
       {PressKey(19), PressKey(31), PressKey(129), PressKey(kQ)},
       {kQ, 80, 75, 77, 28, 29, 56, 54, 54, 56}},
      {"row 3's key while row 5 is edited",
       defaults,
       {ClickRow(5), PressKey(kRight), PressKey(kQ)},
       {72, 80, 75, 77, 28, kQ, 56, 54, 54, 56}},
      {"row 6 takes a used key while its name shows",
       defaults,
       {ClickRow(6), PressKey(72)},
       {72, 80, 75, 77, 28, 29, 72, 54, 54, 56}},
      {"Enter before the last row is a key like any other",
       noEnter,
       {PressKey(kScanEnter)},
       {28, 80, 75, 77, kT, 29, 56, 54, 42, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from its own keys and a clear MenuKey, so no key left from the previous
    // case is read.
    std::memcpy(GameOptionKeys, c.start.data(), sizeof GameOptionKeys);
    script_.assign(c.script.begin(), c.script.end());
    readsAfterScript_ = 0;
    MenuKey = MenuKeyPress{};
    KeyRedefinitionScreen();
    EXPECT_EQ(Keys(), std::vector<uint8_t>(c.expected.begin(), c.expected.end()));
    EXPECT_EQ(readsAfterScript_, 1) << "only Escape left the screen";
  }
}

TEST_F(KeyScreenTest, RowSixRefusesAUsedKeyWhileItsNameIsHidden) {
  // ClickRow(6) clicks at (200, 50 + 33 * 6 = 248). Code 72 is refused because row 0 holds it, and
  // row 6 then takes kQ.
  script_ = {ClickRow(6), PressKey(72), PressKey(kQ)};
  // Half a second passes before the used key comes: the row's name has blinked off.
  onRead_ = [this] {
    if (reads_ == 2) {
      now_ += 50;
    }
  };
  KeyRedefinitionScreen();
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{72, 80, 75, 77, 28, 29, kQ, 54, 54, 56}));
}

// Setting the pointer and buttons directly exercises the button routine on its own. Hovering
// lights a button, and only a click returns its code.
TEST_F(KeyScreenTest, TheButtonsLightUnderThePointerAndAnswerAClick) {
  struct Case {
    const char* what;
    ScriptedInput input;
    int result;
    uint8_t defaultsPixel, donePixel;
  };
  const uint8_t background = 0;
  const uint8_t defaults = SpriteSetWriter::IndexColour(109);
  const uint8_t done = SpriteSetWriter::IndexColour(108);
  const Case cases[] = {
      {"pointer elsewhere", ClickAt(10, 300), 0, background, background},
      {"over defaults", {280, 15, 0, 0}, 0, defaults, background},
      {"click on defaults", kClickDefaults, kKeyScreenDefaults, defaults, background},
      {"click on done", kClickDone, kKeyScreenDone, background, done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(ScreenBuffer, background, 640 * 480);
    MenuPointerX = c.input.x;
    MenuPointerY = c.input.y;
    MenuButtons = c.input.buttons;
    EXPECT_EQ(KeyScreenButtons(), c.result);
    EXPECT_EQ(ScreenBuffer[10 * 640 + 273], c.defaultsPixel);
    EXPECT_EQ(ScreenBuffer[381 * 640 + 283], c.donePixel);
  }
}

TEST_F(KeyScreenTest, DefaultsRestoreTheKeysAndOptionsAndSendTheCursorToTheFirstRow) {
  GameOptions = GameOptionsRecord{2, 5, 6, 0, 3, 3, 3};
  const std::array<uint8_t, 10> own = {kQ, kW, kE, kT, kY, kU, kA, kF, kG, kH};
  std::memcpy(GameOptionKeys, own.data(), sizeof GameOptionKeys);
  D41A0_0.LevelIndex_0xc = 3;
  // Defaults sends the cursor back to row 0, so the kQ pressed after the click on row 5 lands on
  // row 0.
  script_ = {ClickRow(5), kClickDefaults, NoInput(), PressKey(kQ), kClickDone};

  KeyRedefinitionScreen();

  EXPECT_EQ(readsAfterScript_, 0) << "the done button leaves";
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{kQ, 80, 75, 77, 28, 29, 56, 54, 54, 56}));
  EXPECT_EQ(LanguageNumber(), 0);
  EXPECT_EQ(GameOptions.soundVolume, 127);
  EXPECT_EQ(GameOptions.musicVolume, 127);
  EXPECT_EQ(GameOptions.help, 1);
  EXPECT_EQ(GameOptions.dayBrightness, 0);
  EXPECT_EQ(GameOptions.caveBrightness, 0);
  EXPECT_EQ(GameOptions.nightBrightness, 3) << "kept: the night levels' brightness stays";
  EXPECT_EQ(D41A0_0.LevelIndex_0xc, 0);
  EXPECT_EQ(ConfigDatBytesOnDisk(), AsString(ConfigDatWriter()
                                                 .Brightness(0, 3, 0)
                                                 .Keys({kQ, 80, 75, 77, 28, 29, 56, 54, 54, 56})
                                                 .Bytes()));
}

// With no changes, no file is written and the keys stay kStartKeys.
TEST_F(KeyScreenTest, LeavingWithNothingChangedWritesNoFile) {
  EXPECT_EQ(KeyRedefinitionScreen(), 1);
  EXPECT_EQ(readsAfterScript_, 1) << "Escape leaves";
  EXPECT_FALSE(std::filesystem::exists(ConfigDat()));
  EXPECT_EQ(Keys(), std::vector<uint8_t>(std::begin(kStartKeys), std::end(kStartKeys)));
}

// KeyName returns 1 and a name for an allowed code. For any other code it returns 0 and leaves the
// name empty, which is why each name starts as "left over".
TEST(KeyName, NamesTheKeysAControlMayTakeAndRefusesTheRest) {
  struct Case {
    uint8_t scanCode;
    const char* name;
    int allowed;
  };
  const Case cases[] = {
      {12, "- ", 1},    {13, "- ", 1},   {16, "Q ", 1},   {22, "U ", 1},
      {28, "ENTER", 1}, {29, "CTRL", 1}, {39, "; ", 1},   {42, "Left Shift", 1},
      {43, "# ", 1},    {49, "N ", 1},   {53, "/ ", 1},   {54, "Right Shift", 1},
      {56, "Alt", 1},   {72, "UP", 1},   {75, "LEFT", 1}, {77, "RIGHT", 1},
      {80, "DOWN", 1},  {0, "", 0},      {1, "", 0},      {19, "", 0},
      {31, "", 0},      {57, "", 0},     {59, "", 0},     {200, "", 0},
  };
  for (const Case& c : cases) {
    std::string name = "left over";
    EXPECT_EQ(KeyName(name, c.scanCode), c.allowed) << int(c.scanCode);
    EXPECT_EQ(name, c.name) << int(c.scanCode);
  }
  int allowed = 0;
  for (int code = 0; code < 256; ++code) {
    std::string name;
    allowed += KeyName(name, static_cast<uint8_t>(code));
  }
  // A sweep of all 256 codes finds exactly 32 allowed keys.
  EXPECT_EQ(allowed, 32);
}

}  // namespace
