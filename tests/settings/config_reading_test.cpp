// Reading config.json into Config::Settings: one table from JSON text to the settings it
// must give (as edits of the defaults) or the JSON type error it must raise, whose text names
// the member it met by its path in the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/config.h"
#include "tests/settings/settings_printer.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/temp_home.h"

namespace {

using S = Config::Settings;

// One table row: the document text, and either an edit that turns default Settings into the
// expected result or, when errorId is not 0, the type error ReadSettings must throw.
struct ReadCase {
  const char* label;
  std::string json;
  std::function<void(S&)> expect;  // edits the defaults into the expected settings
  int errorId = 0;                 // a JSON type error id instead of a result
  std::string error = {};          // its text after the library's "[json.exception...] "
};

// A document whose only profile is {"name": "p", "isActive": true, <members>}.
ReadCase InProfile(const char* label, const std::string& members, std::function<void(S&)> expect,
                   int errorId = 0, std::string error = {}) {
  // The members text is spliced in after the two fixed members, so it must be a comma-separated
  // list of one or more members, not an object.
  return {label, R"({"settings": [{"name": "p", "isActive": true, )" + members + "}]}",
          [expect](S& s) {
            s.name = "p";
            expect(s);
          },
          errorId, std::move(error)};
}

// Used for rows whose expected settings are exactly the defaults, and for error rows, whose expect
// is never called.
void Nothing(S&) {}

std::vector<ReadCase> ReadCases() {
  // Each label names the rule its row pins. A row whose edit touches only a few members expects
  // every other member to keep its default.
  return {
      {"empty settings array", R"({"settings": []})", Nothing},
      {"null settings", R"({"settings": null})", Nothing},
      {"no settings member", R"({"other": 1})", Nothing},
      {"scalar settings", R"({"settings": 5})", Nothing},
      {"only name and isActive", R"({"settings": [{"name": "x", "isActive": true}]})",
       [](S& s) { s.name = "x"; }},
      {"second profile active",
       R"({"settings": [{"name": "a", "isActive": false, "version": "va"},
                        {"name": "b", "isActive": true, "version": "vb"}]})",
       [](S& s) {
         // The inactive first profile contributes nothing; version comes from the active one only.
         s.name = "b";
         s.version = "vb";
       }},
      {"profile without name never selected",
       R"({"settings": [{"isActive": true, "game": {"maxGameFps": 5}},
                        {"name": "n", "isActive": true}]})",
       [](S& s) { s.name = "n"; }},
      {"object-form settings",
       R"({"settings": {"x": {"name": "x", "isActive": false},
                        "y": {"name": "y", "isActive": true}}})",
       [](S& s) { s.name = "y"; }},
      {"non-string name still selects", R"({"settings": [{"name": 5, "isActive": true}]})",
       Nothing},
      {"numeric isActive", R"({"settings": [{"name": "a", "isActive": 1}]})", Nothing, 302,
       "settings[0].isActive: type must be boolean, but is number"},
      {"a later profile's isActive a string",
       R"({"settings": [{"name": "a", "isActive": false}, {"name": "b", "isActive": "yes"}]})",
       Nothing, 302, "settings[1].isActive: type must be boolean, but is string"},
      {"object-form settings with a null isActive",
       R"({"settings": {"x": {"name": "x", "isActive": null}}})", Nothing, 302,
       "settings.x.isActive: type must be boolean, but is null"},
      InProfile("texts", R"("version": "1.2", "launchArguments": "--level 3")",
                [](S& s) {
                  s.version = "1.2";
                  s.launchArguments = "--level 3";
                }),
      InProfile("empty graphics gives fallbacks", R"("graphics": {})",
                [](S& s) {
                  // A graphics member that is present but empty gives fallbacks (0, false) for
                  // these three members instead of their defaults.
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                }),
      InProfile("non-object graphics gives fallbacks", R"("graphics": 7)",
                [](S& s) {
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                }),
      InProfile("sound section takes fallbacks, not defaults", R"("sound": {"hqSound": true})",
                [](S& s) {
                  // Only hqSound is given, yet the other sound members take fallbacks instead of
                  // keeping their defaults.
                  s.sound.oggMusic = false;
                  s.sound.fixSpeedSound = false;
                  s.sound.maxSimultaniousSounds = 0;
                }),
      InProfile("non-object sound", R"("sound": "loud")",
                [](S& s) {
                  // A sound value that is not an object gives fallbacks for all four members,
                  // hqSound included.
                  s.sound.hqSound = false;
                  s.sound.oggMusic = false;
                  s.sound.fixSpeedSound = false;
                  s.sound.maxSimultaniousSounds = 0;
                }),
      InProfile("multiplayer mistyped keys",
                R"("multiplayer": {"serverPort": true, "clientPort": "3031",
                                   "clientServerPort": 4294967297, "clientServerIp": 127,
                                   "recordPlayFile": "r.rec", "debug": 1})",
                [](S& s) { s.multiplayer = {0, 0, 1, "", "r.rec", false}; }),
      InProfile("floating numbers cut toward zero",
                R"("game": {"maxGameFps": 59.9, "skipIntro": true},
                   "graphics": {"displayIndex": -1.9, "windowResWidth": 2147483647.9,
                                "windowResHeight": -2147483648.5})",
                [](S& s) {
                  // Fractions are cut toward zero: 59.9 gives 59 and -1.9 gives -1, and
                  // 2147483647.9 and -2147483648.5 land on the int32 limits. Graphics is present,
                  // so the three fallbacks apply too.
                  s.game = {59, true};
                  s.graphics.displayIndex = -1;
                  s.graphics.windowResWidth = 2147483647;
                  // Spells the int32 minimum without an out-of-range literal.
                  s.graphics.windowResHeight = -2147483647 - 1;
                  s.graphics.maintainAspectRatio = false;
                }),
      InProfile("floating numbers outside int32 give 0",
                R"("game": {"maxGameFps": 1e30},
                   "graphics": {"displayIndex": -1e30, "windowResWidth": 2147483648.0,
                                "windowResHeight": -2147483649.0})",
                [](S& s) {
                  // Values just past the int32 range, 2147483648.0 and -2147483649.0, read as 0
                  // like ±1e30 and are not clipped to a limit.
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                }),
      InProfile("wide integers keep their low 32 bits",
                R"("game": {"maxGameFps": -4294967295},
                   "sound": {"maxSimultaniousSounds": 18446744073709551615})",
                [](S& s) {
                  // Wide integers wrap. -4294967295 is -(2^32 - 1), whose low 32 bits are 1. 2^64
                  // - 1 gives all ones, which is -1 as int32. Every other sound member takes its
                  // fallback.
                  s.game.maxGameFps = 1;
                  s.sound = S::Sound{false, false, "", false, false, false, -1, ""};
                }),
      InProfile("string number reads 0", R"("game": {"maxGameFps": "60"})", Nothing),
      InProfile("threading", R"("graphics": {"threading": {"isActive": true,
                   "sizePercentToThreadRender": 12.5, "numberOfRenderThreads": 260,
                   "assignToSpecificCores": true}})",
                [](S& s) {
                  // numberOfRenderThreads 260 keeps its low 8 bits: 260 - 256 = 4.
                  // sizePercentToThreadRender keeps 12.5 as a float.
                  s.graphics = S::Graphics{};
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                  s.graphics.threading = {true, 12.5f, 4, true};
                }),
      InProfile("threading count keeps its low 8 bits",
                R"("graphics": {"threading": {"numberOfRenderThreads": -1}})",
                [](S& s) {
                  // -1 in 8 bits is 255, and the absent threading members take false or 0.
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                  s.graphics.threading = {false, 0.0f, 255, false};
                }),
      InProfile("non-object threading", R"("graphics": {"threading": 5})", Nothing, 306,
                "settings[0].graphics.threading: cannot use value() with number"),
      InProfile("non-boolean threading isActive",
                R"("graphics": {"threading": {"isActive": "yes"}})", Nothing, 302,
                "settings[0].graphics.threading.isActive: type must be boolean, but is string"),
      InProfile("game detail", R"("graphics": {"gameDetail": {"gameResWidth": 1280,
                   "useHighResGraphics": true, "highResGraphicsFolder": "hr",
                   "viewDistanceScale": 3}})",
                [](S& s) {
                  // Besides the four given members, every gameDetail member reads as 0, false or
                  // "" rather than its default.
                  s.graphics.windowResWidth = 0;
                  s.graphics.windowResHeight = 0;
                  s.graphics.maintainAspectRatio = false;
                  s.graphics.gameDetail = S::GameDetail{1280,  0,  0,     true,  "hr",  false, "",
                                                        false, "", false, false, false, 3};
                }),
      InProfile("floats outside the float range give 0",
                R"("controls": {"mouse": [{"isActive": true, "mouseScaleX": 1e39,
                   "mouseScaleY": -1e300, "spellLeft": 65537, "spellRight": -1,
                   "name": "m"}]})",
                [](S& s) {
                  // 1e39 and -1e300 lie outside float range and read as 0. spellLeft 65537 keeps
                  // its low 16 bits (1), and spellRight -1 becomes 65535. The name "m" does not
                  // appear in the result.
                  s.controls.mouse =
                      S::Mouse{"", false, false, 0.0f, 0.0f, false, 1, 65535, 0, 0, 0};
                }),
      InProfile("float limits and integers as floats",
                R"("controls": {"mouse": [{"isActive": true, "mouseScaleX": 3.4e38,
                   "mouseScaleY": 16777217}]})",
                [](S& s) {
                  // 3.4e38 is still inside float range. 16777217 is 2^24 + 1, which no float
                  // holds, so it rounds to 16777216.
                  s.controls.mouse =
                      S::Mouse{"", false, false, 3.4e38f, 16777216.0f, false, 0, 0, 0, 0, 0};
                }),
      InProfile("second mouse object is the active one",
                R"("controls": {"mouse": [{"isActive": false, "spellLeft": 7},
                                          {"spellLeft": 8},
                                          {"isActive": true, "spellLeft": 9}]})",
                [](S& s) {
                  // Only the third object has isActive true, and it is taken; the object lacking
                  // isActive is passed over. Members absent from the chosen object read as 0 or
                  // false.
                  s.controls.mouse = S::Mouse{"", false, false, 0.0f, 0.0f, false, 9, 0, 0, 0, 0};
                }),
      InProfile("no active device keeps the defaults",
                R"("controls": {"mouse": [{"isActive": false, "spellLeft": 7}], "keyboard": [],
                                "gamePad": null})",
                Nothing),
      InProfile("device isActive not boolean", R"("controls": {"keyboard": [{"isActive": "yes"}]})",
                Nothing, 302,
                "settings[0].controls.keyboard[0].isActive: type must be boolean, but is string"),
      InProfile("object-form device isActive not boolean",
                R"("controls": {"mouse": {"first": {"isActive": 1}}})", Nothing, 302,
                "settings[0].controls.mouse.first.isActive: type must be boolean, but is number"),
      InProfile("non-object controls", R"("controls": 5)", Nothing),
      InProfile("key names are exact and strings only",
                R"("controls": {"keyboard": {"only": {"isActive": true, "forward": "w",
                   "backwards": "W", "left": 26, "right": "LSHIFT", "map": "Left Shift",
                   "spellMenu": "KP_00", "spellMenuMark": ""}}})",
                [](S& s) { s.controls.keyboard = S::Keyboard{"", 0, 26, 0, 225, 0, 176, 0}; }),
      InProfile("gamepad",
                R"("controls": {"gamePad": [{"isActive": true, "name": "pad",
                   "buttonForward": 9, "buttonBackwards": 9, "axisLongNavDeadZone": 7000,
                   "axisTransNavDeadZone": 8000, "axisYaw": 3, "axisYawInv": true,
                   "controllerId": 70000}]})",
                [](S& s) {
                  // Starts from a value-initialised pad, sets the six dead-zone and gain members
                  // the document leaves out to their fallback 0, then sets the given members.
                  S::GamePad pad{};
                  for (auto* zero :
                       {&pad.triggerDeadZone, &pad.hapticMaxGain, &pad.axisLongDeadZone,
                        &pad.axisTransDeadZone, &pad.axisYawDeadZone, &pad.axisPitchDeadZone}) {
                    *zero = 0;
                  }
                  pad.name = "pad";
                  pad.axisLongNavDeadZone = 7000;
                  pad.axisTransNavDeadZone = 8000;
                  pad.axisYaw = 3;
                  pad.axisYawInv = true;
                  // 70000 keeps its low 16 bits: 70000 - 65536 = 4464. buttonForward and
                  // buttonBackwards are not set in the expected pad.
                  pad.controllerId = 4464;
                  s.controls.gamePad = pad;
                }),
      InProfile("zones",
                R"("controls": {"gamePad": [{"isActive": true,
                   "axisYawSensitivity": {"zones": [{"start": 0, "end": 100, "factor": 0.5},
                                                     {"start": 100},
                                                     7,
                                                     {"start": true, "end": 70000.9,
                                                      "factor": false, "extra": 1}]},
                   "axisPitchSensitivity": {"zones": {"a": {"start": 5, "end": 6, "factor": 2},
                                                      "b": {"start": 5, "end": 6}}}}]})",
                [](S& s) {
                  // Zones lacking factor, such as {"start": 100} and "b", are dropped, and so is
                  // the non-object 7. In the kept fourth zone, true reads as 1 and false as 0.0,
                  // and 70000.9 is cut to 70000 and then to its low 16 bits, 4464. The extra
                  // member is ignored.
                  S::GamePad& pad = s.controls.gamePad;
                  pad = S::GamePad{};
                  pad.triggerDeadZone = pad.hapticMaxGain = pad.axisLongDeadZone = 0;
                  pad.axisLongNavDeadZone = pad.axisTransDeadZone = 0;
                  pad.axisTransNavDeadZone = pad.axisYawDeadZone = pad.axisPitchDeadZone = 0;
                  pad.axisYawSensitivity = {{0, 100, 0.5}, {1, 4464, 0.0}};
                  pad.axisPitchSensitivity = {{5, 6, 2.0}};
                }),
      InProfile("zones without a zones member or null zones",
                R"("controls": {"gamePad": [{"isActive": true,
                   "axisYawSensitivity": [{"start": 0, "end": 1, "factor": 1}],
                   "axisPitchSensitivity": {"zones": null}}]})",
                [](S& s) {
                  // A sensitivity given as a bare array, or with null zones, leaves its zones at
                  // their defaults, while the absent dead zones still take fallbacks.
                  S::GamePad& pad = s.controls.gamePad;
                  pad.triggerDeadZone = pad.hapticMaxGain = pad.axisLongDeadZone = 0;
                  pad.axisLongNavDeadZone = pad.axisTransDeadZone = 0;
                  pad.axisTransNavDeadZone = pad.axisYawDeadZone = pad.axisPitchDeadZone = 0;
                }),
      InProfile("zone start not a number",
                R"("controls": {"gamePad": [{"isActive": true, "axisYawSensitivity":
                   {"zones": [{"start": "0", "end": 1, "factor": 1}]}}]})",
                Nothing, 302,
                "settings[0].controls.gamePad[0].axisYawSensitivity.zones[0].start: type must be "
                "number, but is string"),
      InProfile("zone factor null",
                R"("controls": {"gamePad": [{"isActive": true, "axisPitchSensitivity":
                   {"zones": [{"start": 0, "end": 1, "factor": null}]}}]})",
                Nothing, 302,
                "settings[0].controls.gamePad[0].axisPitchSensitivity.zones[0].factor: type must "
                "be number, but is null"),
      InProfile("a later zone's end in a later gamepad",
                R"("controls": {"gamePad": [{"isActive": false}, {"isActive": true,
                   "axisYawSensitivity": {"zones": {"a": {"start": 0, "end": 1, "factor": 1},
                                                    "b": {"start": 1, "end": [2], "factor": 1}}}}]})",
                Nothing, 302,
                "settings[0].controls.gamePad[1].axisYawSensitivity.zones.b.end: type must be "
                "number, but is array"),
  };
}

// Each row loads its JSON. It then either expects the exact type error or compares the whole
// Settings with the defaults as the row edits them.
TEST(ConfigReading, TableOfDocuments) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.label);
    Config config("unused");
    config.LoadText(c.json);
    // Checked on doc, not on LoadText's result: a document that parses but has no settings member
    // makes LoadText return false, as LoadFromFiles shows, yet it is kept.
    ASSERT_FALSE(config.doc.is_null()) << "the case's JSON does not parse";
    if (c.errorId != 0) {
      try {
        config.ReadSettings();
        // Reached only if ReadSettings returns instead of throwing.
        ADD_FAILURE() << "expected type error " << c.errorId;
      } catch (const Config::Json::type_error& error) {
        EXPECT_EQ(error.id, c.errorId) << error.what();
        // what() is the library prefix followed by the member path, e.g. "settings[1].isActive:
        // ...". Array sections show indexes; object-form sections show keys, as in
        // "settings.x.isActive".
        EXPECT_EQ(error.what(),
                  "[json.exception.type_error." + std::to_string(c.errorId) + "] " + c.error);
      }
      // Error rows skip the result comparison, so their expect is never called.
      continue;
    }
    S expected;
    // E.g. "second profile active" gives the defaults with name "b" and version "vb".
    c.expect(expected);
    EXPECT_EQ(config.ReadSettings(), expected);
  }
}

// Every text fails to load. Whether a null document or a non-object value is left, both outcomes
// are handled: null reads as the defaults, and anything else must raise 305.
TEST(ConfigReading, ANonObjectDocumentFailsToLoadThenRaises305) {
  for (const char* text : {"[1, 2]", "5", "\"settings\"", "null"}) {
    SCOPED_TRACE(text);
    Config config("unused");
    EXPECT_FALSE(config.LoadText(text));
    if (config.doc.is_null()) {
      EXPECT_EQ(config.ReadSettings(), S{});  // a null document reads as the defaults
      continue;
    }
    try {
      config.ReadSettings();
      ADD_FAILURE() << "expected type error 305";
    } catch (const Config::Json::type_error& error) {
      // 305 is the library's error for indexing a non-object value with a member name.
      EXPECT_EQ(error.id, 305);
    }
  }
}

// A text that fails to parse leaves the earlier document in place, so ReadSettings still selects
// the profile "kept".
TEST(ConfigReading, TextThatDoesNotParseKeepsTheDocument) {
  Config config("unused");
  ASSERT_TRUE(config.LoadText(R"({"settings": [{"name": "kept", "isActive": true}]})"));
  // Each text fails in a different way: an unclosed array, a number beyond double range, a
  // comment, and a byte that is not valid UTF-8.
  for (const char* text : {R"({"settings": [})", R"({"settings": [], "n": 1e400})",
                           R"({"a": 1} // comment)", "{\"s\": \"\xff\"}"}) {
    SCOPED_TRACE(text);
    // LoadText prints its message to stdout; capturing it checks that the message is exactly one
    // line built from parseError.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(config.LoadText(text));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "JSON parse error: " + config.parseError + "\n");  // a line of its own
    EXPECT_NE(config.parseError, "");
    EXPECT_EQ(config.ReadSettings().name, "kept");
  }
  // The loop left parseError non-empty, so this also shows that empty text resets it to "" while
  // still failing to load.
  EXPECT_FALSE(config.LoadText(""));
  EXPECT_EQ(config.parseError, "") << "empty text is no parse error";
}

// Reading can change the document: ReadSettings adds "settings": null to a document that lacks it,
// and Serialise then shows the added member.
TEST(ConfigReading, ReadSettingsAppendsANullSettingsMember) {
  Config config("unused");
  EXPECT_FALSE(config.LoadText(R"({"other": [1]})"));
  EXPECT_EQ(config.ReadSettings(), S{});
  // Tab indentation, one level per nesting, and no trailing newline after the closing brace.
  EXPECT_EQ(config.Serialise(), "{\n\t\"other\": [\n\t\t1\n\t],\n\t\"settings\": null\n}");

  // A Config that never loaded starts with a null doc. ReadSettings turns it into {"settings":
  // null} and returns the defaults.
  Config empty("unused");
  EXPECT_EQ(empty.ReadSettings(), S{});
  EXPECT_EQ(empty.doc, Config::Json::parse(R"({"settings": null})"));
}

// Load keeps its last good document across failures. Only a successful parse replaces it, even one
// without a settings member, for which Load still returns false.
TEST(ConfigReading, LoadFromFiles) {
  TempHome tree;
  const std::string file = (tree.Root() / "config.json").string();
  Config config(file);

  EXPECT_FALSE(config.Load(file)) << "missing file";
  EXPECT_TRUE(config.doc.is_null());

  tree.Dir().Write("config.json",
                   "{\r\n\t\"settings\": [{\"name\": \"crlf\",\r\n\"isActive\": true}]}");
  EXPECT_TRUE(config.Load(file));
  EXPECT_EQ(config.ReadSettings().name, "crlf");

  // Capture starts before the bad text is written, so the printed parse error is caught; it must
  // not be empty.
  testing::internal::CaptureStdout();
  tree.Dir().Write("config.json", "{\"settings\": [}");
  EXPECT_FALSE(config.Load(file));
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(config.ReadSettings().name, "crlf") << "a parse error keeps the old document";

  tree.Dir().Write("config.json", "");
  EXPECT_FALSE(config.Load(file));
  EXPECT_EQ(config.ReadSettings().name, "crlf") << "an empty file keeps the old document";

  // A folder path reads as empty text, so Load fails as it does for an empty file and keeps the
  // document.
  EXPECT_FALSE(config.Load(tree.Root().string())) << "a folder reads as empty text";
  EXPECT_EQ(config.ReadSettings().name, "crlf");

  tree.Dir().Write("config.json", R"({"profiles": []})");
  EXPECT_FALSE(config.Load(file)) << "parsed, but no settings member";
  // The parse replaced doc even though Load returned false.
  EXPECT_EQ(config.doc, Config::Json::parse(R"({"profiles": []})"));
}

// The builder writes two profiles, the first from defaults and marked inactive. It then patches
// the second by JSON pointer, and the expected settings get the same patch.
TEST(ConfigReading, FileMadeByTheBuilderReadsBack) {
  TempHome tree;
  S settings;
  settings.name = "built";
  settings.sound.oggFolder = "music";
  settings.controls.keyboard.forward = 26;
  const auto file = ConfigFileBuilder()
                        .Profile(S{}, false)
                        .Profile(settings)
                        .Set("/settings/1/sound/hqSound", "false")
                        .WriteTo(tree.Dir(), "config.json");
  Config config(file);
  ASSERT_TRUE(config.Load(file));
  // Mirrors the Set patch on /settings/1, the second, active profile.
  settings.sound.hqSound = false;
  EXPECT_EQ(config.ReadSettings(), settings);
}

}  // namespace
