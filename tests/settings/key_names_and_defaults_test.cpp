// The key-name table and the defaults of the settings model.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/config.h"
#include "settings/key_names.h"
#include "tests/support/config_file_builder.h"

namespace {

// There are 213 codes: 0 and 4 to 231 make 229, less 130–132 (3), 165–175 (11), 222 and 223 (2). A
// scan from -5 to 299 checks that each one is present and nothing else is.
TEST(KeyNames, HasEveryDefinedScancodeAndNothingElse) {
  const KeyNameMap table = CreateKeyNameMap();
  EXPECT_EQ(table.size(), 213u);
  for (int code = -5; code < 300; ++code) {
    const bool undefined = code < 0 || (code >= 1 && code <= 3) || (code >= 130 && code <= 132) ||
                           (code >= 165 && code <= 175) || code == 222 || code == 223 || code > 231;
    EXPECT_EQ(table.count(code), undefined ? 0u : 1u) << "scancode " << code;
  }
  // Code 0 maps to the empty name, which is how an unbound key is written.
  EXPECT_EQ(table.at(0), "");
}

// A sample of codes spread over letters, digits, function keys, arrows, keypad and modifiers,
// checked against their expected names.
TEST(KeyNames, NamesAreTheEnumeratorSuffixes) {
  const KeyNameMap table = CreateKeyNameMap();
  const std::pair<int, const char*> rows[] = {
      {4, "A"},
      {29, "Z"},
      {30, "1"},
      {38, "9"},
      {39, "0"},
      {40, "RETURN"},
      {41, "ESCAPE"},
      {42, "BACKSPACE"},
      {43, "TAB"},
      {44, "SPACE"},
      {58, "F1"},
      {69, "F12"},
      {79, "RIGHT"},
      {80, "LEFT"},
      {81, "DOWN"},
      {82, "UP"},
      {83, "NUMLOCKCLEAR"},
      {88, "KP_ENTER"},
      {99, "KP_PERIOD"},
      {134, "KP_EQUALSAS400"},
      {158, "RETURN2"},
      {176, "KP_00"},
      {224, "LCTRL"},
      {225, "LSHIFT"},
      {226, "LALT"},
      {227, "LGUI"},
      {228, "RCTRL"},
      {229, "RSHIFT"},
      {230, "RALT"},
      {231, "RGUI"},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(KeyNameFromCode(table, code), name) << "scancode " << code;
  }
}

TEST(KeyNames, LookupsInBothDirections) {
  const KeyNameMap table = CreateKeyNameMap();
  struct NameCase {
    const char* name;
    int code;
  };
  // Name lookups are exact: lowercase "w", "W " with a trailing space, a descriptive name and ""
  // all give 0.
  for (const NameCase& c : {NameCase{"W", 26}, NameCase{"w", 0}, NameCase{"LSHIFT", 225},
                            NameCase{"Left Shift", 0}, NameCase{"", 0}, NameCase{"W ", 0}}) {
    EXPECT_EQ(KeyCodeFromName(table, c.name), c.code) << '"' << c.name << '"';
  }
  // Codes missing from the table, including gaps, negatives and codes past the end, give "".
  for (const int code : {130, 300, -1, 2}) {
    EXPECT_EQ(KeyNameFromCode(table, code), "") << code;
  }
  // The table is still 213 entries after all these lookups.
  EXPECT_EQ(table.size(), 213u) << "a look-up added an entry";
}

// Names are unique, so name-to-code is a true inverse of code-to-name. This includes code 0 and
// its empty name.
TEST(KeyNames, EveryNameIsUniqueAndMapsBack) {
  const KeyNameMap table = CreateKeyNameMap();
  std::set<std::string> seen;
  for (const auto& [code, name] : table) {
    EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
    EXPECT_EQ(KeyCodeFromName(table, name), code) << name;
    EXPECT_EQ(KeyNameFromCode(table, code), name);
  }
}

// The program-wide `KeyNames` holds exactly the same entries as a newly built table.
TEST(KeyNames, ProgramWideCopyMatchesAFreshTable) { EXPECT_EQ(KeyNames, CreateKeyNameMap()); }

TEST(SettingsDefaults, MatchTheModel) {
  const Config::Settings defaults;
  EXPECT_EQ(defaults.name, "");
  EXPECT_EQ(defaults.version, "");
  EXPECT_EQ(defaults.launchArguments, "");
  EXPECT_EQ(defaults.controls.mouse.name, "");
  EXPECT_EQ(defaults.controls.keyboard.name, "");
  EXPECT_EQ(defaults.controls.gamePad.name, "");
  // These two gamepad buttons are checked here because the profile JSON below does not contain
  // them.
  EXPECT_EQ(defaults.controls.gamePad.buttonForward, 0);
  EXPECT_EQ(defaults.controls.gamePad.buttonBackwards, 0);

  // Every written member, in the order the writers emit them.
  const Config::Json expected = Config::Json::parse(R"({
    "name": "", "isActive": true,
    "paths": {"gameFolder": "", "cdFolder": ""},
    "multiplayer": {"serverPort": 3030, "clientPort": 3030, "clientServerPort": 3030,
                    "clientServerIp": "127.0.0.1", "recordPlayFile": "", "debug": false},
    "sound": {"hqSound": true, "oggMusic": true, "oggFolder": "", "oggMusicAlternative": false,
              "fixSpeedSound": true, "autoShowObjectivesForForeignLanguages": false,
              "maxSimultaniousSounds": 10, "speechFolder": ""},
    "graphics": {"displayIndex": 0, "windowResWidth": 640, "windowResHeight": 480,
                 "maintainAspectRatio": true, "startWindowed": false,
                 "gameDetail": {"gameResWidth": 640, "gameResHeight": 480, "gameUiScale": 1,
                                "useHighResGraphics": false, "highResGraphicsFolder": "",
                                "useFixedMenuGraphics": false, "fixedMenuGraphicsFolder": "",
                                "useExtendedFonts": false, "extendedFontsFolder": "",
                                "sky": true, "reflections": true, "dynamicLighting": true,
                                "viewDistanceScale": 2},
                 "threading": {"isActive": false, "sizePercentToThreadRender": 10.0,
                               "numberOfRenderThreads": 0, "assignToSpecificCores": false}},
    "game": {"maxGameFps": 0, "skipIntro": false},
    "controls": {
      "mouse": [{"isActive": true, "invertXAxis": false, "invertYAxis": true,
                 "mouseScaleX": 1.0, "mouseScaleY": 1.0, "disableLRButtonsMenuOpen": false,
                 "spellLeft": 1, "spellRight": 2, "map": 0, "spellMenu": 0,
                 "spellMenuMark": 0}],
      "keyboard": [{"isActive": true, "forward": "", "backwards": "", "left": "",
                    "right": "", "map": "", "spellMenu": "", "spellMenuMark": ""}],
      "gamePad": [{"isActive": true, "controllerId": 0, "buttonMiniMap": 0,
                   "buttonSpell": 0, "buttonPauseMenu": 0, "buttonEsc": 0,
                   "buttonFireL": 0, "buttonFireR": 0, "buttonMenuSelect": 0,
                   "triggerDeadZone": 3000, "hapticEnabled": false, "hapticMaxGain": 75,
                   "hatNav": 0, "hatMov": 0, "hatNavInv": false, "hatMovInv": false,
                   "axisLong": 0, "axisLongDeadZone": 3000, "axisLongNavDeadZone": 6000,
                   "axisLongInv": false, "axisTrans": 0, "axisTransInv": false,
                   "axisTransDeadZone": 3000, "axisTransNavDeadZone": 6000,
                   "axisNavNs": 0, "axisNavNsInv": false, "axisNavEw": 0,
                   "axisNavEwInv": false, "axisFireR": 0, "axisFireL": 0, "axisYaw": 0,
                   "axisYawInv": false, "axisYawDeadZone": 3000, "axisPitch": 0,
                   "axisPitchInv": false, "axisPitchDeadZone": 3000,
                   "axisYawSensitivity": {"zones": []},
                   "axisPitchSensitivity": {"zones": []}}]}
  })");
  // Comparing dumped text makes key order and number kind count. Here 1.0 and 10.0 must be
  // floating-point while `gameUiScale` 1 and `viewDistanceScale` 2 must be integers.
  EXPECT_EQ(ProfileJson(defaults).dump(1, ' '), expected.dump(1, ' '));
}

}  // namespace
