// Writing sections into the parsed document: order and unknown keys survive, the device
// element 0 rule, the exact text, round trips, and documents without an active profile.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "settings/config.h"
#include "tests/settings/settings_printer.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/temp_home.h"

namespace {

using Json = Config::Json;
using S = Config::Settings;

Config ConfigWith(const char* json) {
  Config config("unused");
  config.LoadText(json);
  return config;
}

// Runs `action` and returns the id of the `Json::type_error` it throws, or 0 if it returns
// normally; any other exception passes through to the test.
int TypeErrorIdOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Json::type_error& error) {
    return error.id;
  }
  return 0;
}

// Sound and paths are written into the second profile, the one marked active. Keys already there
// keep their places, missing ones follow in the writer's order, unknown keys survive, and the
// inactive profile and the top-level order stay as they were.
TEST(ConfigWriting, ExistingKeysKeepTheirPlacesAndUnknownKeysSurvive) {
  Config config = ConfigWith(R"({
    "top": "kept",
    "settings": [
      {"name": "other", "isActive": false, "sound": {"hqSound": true}},
      {"name": "p", "isActive": true, "x-note": [1, 2],
       "sound": {"speechFolder": "old", "unusedByReaders": {"a": 1}, "hqSound": true}}
    ]})");
  // A copy taken before writing, so the inactive profile can be compared afterwards.
  const Json otherBefore = config.doc["settings"][0];
  S::Sound sound;
  sound.speechFolder = "speech";
  sound.hqSound = false;
  sound.maxSimultaniousSounds = 16;
  config.WriteSound(sound);
  config.WritePaths({"GAME", "CD"});

  const Json& profile = config.doc["settings"][1];
  // Comparing dumped text checks key order as well as values. `speechFolder` and `hqSound` stay in
  // front of `unusedByReaders`' neighbours as they were, and the six absent sound keys are
  // appended after them.
  EXPECT_EQ(profile.dump(), Json::parse(R"({"name": "p", "isActive": true, "x-note": [1, 2],
      "sound": {"speechFolder": "speech", "unusedByReaders": {"a": 1}, "hqSound": false,
                "oggMusic": true, "oggFolder": "", "oggMusicAlternative": false,
                "fixSpeedSound": true, "autoShowObjectivesForForeignLanguages": false,
                "maxSimultaniousSounds": 16},
      "paths": {"gameFolder": "GAME", "cdFolder": "CD"}})")
                                .dump());
  EXPECT_EQ(config.doc["settings"][0], otherBefore);
  // "top" is still the first key, so the document keeps insertion order rather than sorting its
  // keys.
  EXPECT_EQ(config.doc.begin().key(), "top");
}

// Each device array gets only element 0 written, and that element's `isActive` is set to true.
// Elements after 0 are kept, and a null `gamePad` becomes a one-element array.
TEST(ConfigWriting, FirstDeviceElementIsWrittenAndMarkedActive) {
  Config config = ConfigWith(R"({"settings": [{"name": "p", "isActive": true, "controls": {
    "mouse": [{"isActive": false, "note": "mine"}, {"isActive": true, "spellLeft": 9}],
    "gamePad": null}}]})");
  // Element 1 is copied so the test can show that writing leaves it untouched.
  const Json secondMouseBefore = config.doc["settings"][0]["controls"]["mouse"][1];
  S::Controls controls;
  controls.mouse.spellLeft = 4;
  controls.mouse.mouseScaleX = 1.5f;
  controls.keyboard.forward = 26;
  controls.keyboard.left = 130;  // no entry: written as ""
  // One zone, start 0, end 10, factor 0.25. The pitch list stays empty and is written as {"zones":
  // []}.
  controls.gamePad.axisYawSensitivity = {{0, 10, 0.25}};
  config.WriteControls(controls);

  const Json& written = config.doc["settings"][0]["controls"];
  const Json& mouse = written["mouse"][0];
  EXPECT_EQ(mouse["isActive"], true);
  EXPECT_EQ(mouse["note"], "mine");
  // `isActive` keeps its first place while its value changes from false to true, and the unknown
  // "note" survives beside the written keys.
  EXPECT_EQ(mouse.begin().key(), "isActive");
  // The float 1.5f is written as a floating-point number, and its text is "1.5" because 1.5 is
  // exact in binary.
  EXPECT_TRUE(mouse["mouseScaleX"].is_number_float());
  EXPECT_EQ(mouse["mouseScaleX"].dump(), "1.5");
  EXPECT_EQ(written["mouse"][1], secondMouseBefore);

  // There was no keyboard entry, so one is created as a single-element array. Codes become names:
  // 26 gives "W", the default 0 gives "", and 130, which the table lacks, also gives "".
  const Json& keyboard = written["keyboard"];
  ASSERT_TRUE(keyboard.is_array());
  ASSERT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard[0].begin().key(), "isActive");
  EXPECT_EQ(keyboard[0]["forward"], "W");
  EXPECT_EQ(keyboard[0]["backwards"], "");
  EXPECT_EQ(keyboard[0]["left"], "");

  const Json& pad = written["gamePad"][0];
  // The gamepad name and `buttonForward` are not written at all.
  EXPECT_FALSE(pad.contains("name"));
  EXPECT_FALSE(pad.contains("buttonForward"));
  EXPECT_EQ(pad["axisYawSensitivity"].dump(), R"({"zones":[{"start":0,"end":10,"factor":0.25}]})");
  EXPECT_EQ(pad["axisPitchSensitivity"].dump(), R"({"zones":[]})");

  // The expected struct is set to what can come back: "left" was written as "", which reads back
  // as 0.
  controls.keyboard.left = 0;
  controls.gamePad.name = "";
  // The reader takes element 0 of each device, so the second mouse element (isActive true,
  // spellLeft 9) does not affect the result.
  EXPECT_EQ(config.ReadSettings().controls, controls) << "the reader picks element 0";
}

// A stored key name missing from the table reads as code 0. Writing code 0 back must not erase
// that name, but a real binding replaces it.
TEST(ConfigWriting, AKeyNameTheTableLacksSurvivesAZeroCode) {
  struct Case {
    const char* stored;  // JSON value of "forward" before writing
    int code;
    const char* written;
  };
  // Trace: "F13X" reads as 0, and 0 written back keeps "F13X", while 26 overwrites it with "W".
  // "W" reads as 26, so the 0 written here is a cleared binding and becomes "". Both "" and the
  // number 12 read as 0 and are written as "".
  const Case cases[] = {
      {R"("F13X")", 0, R"("F13X")"},                      // unknown name, code 0 (as read): kept
      {R"("F13X")", 26, R"("W")"},                        // the user bound a key: replaced
      {R"("W")", 0, R"("")"},                             // a known name cleared: cleared
      {R"("")", 0, R"("")"},         {"12", 0, R"("")"},  // not a name at all
  };
  for (const Case& c : cases) {
    Config config = ConfigWith(
        (std::string(R"({"settings": [{"name": "p", "isActive": true, "controls": {"keyboard": [)"
                     R"({"isActive": true, "forward": )") +
         c.stored + "}]}}]}")
            .c_str());
    // The settings are read first so the code starts from the stored value, as an untouched
    // setting would.
    S::Controls controls = config.ReadSettings().controls;
    controls.keyboard.forward = static_cast<std::uint16_t>(c.code);
    config.WriteControls(controls);
    EXPECT_EQ(config.doc["settings"][0]["controls"]["keyboard"][0]["forward"].dump(), c.written)
        << c.stored << " with code " << c.code;
  }
}

// When an existing section or device entry has the wrong JSON kind, the writer throws type error
// 305 before changing anything.
TEST(ConfigWriting, ValuesOfTheWrongKindRaise305AndChangeNothingBefore) {
  struct WrongKind {
    const char* json;
    std::function<void(Config&)> write;
  };
  // The cases are: paths as an array, graphics as a string, controls as a number, mouse as an
  // object, and mouse element 0 as a number.
  const WrongKind cases[] = {
      {R"({"settings": [{"name": "p", "isActive": true, "paths": [1]}]})",
       [](Config& c) { c.WritePaths({}); }},
      {R"({"settings": [{"name": "p", "isActive": true, "graphics": "x"}]})",
       [](Config& c) { c.WriteGameDetail({}); }},
      {R"({"settings": [{"name": "p", "isActive": true, "controls": 5}]})",
       [](Config& c) { c.WriteControls({}); }},
      {R"({"settings": [{"name": "p", "isActive": true, "controls": {"mouse": {"a": {}}}}]})",
       [](Config& c) { c.WriteControls({}); }},
      {R"({"settings": [{"name": "p", "isActive": true, "controls": {"mouse": [3]}}]})",
       [](Config& c) { c.WriteControls({}); }},
  };
  for (const WrongKind& c : cases) {
    SCOPED_TRACE(c.json);
    Config config = ConfigWith(c.json);
    EXPECT_EQ(TypeErrorIdOf([&] { c.write(config); }), 305);
    // The whole document equals a fresh parse, so not even `isActive` or other sections were
    // touched before the throw.
    EXPECT_EQ(config.doc, Json::parse(c.json));
  }
}

// The exact text: tab indentation, ": " between key and value, no final newline, non-ASCII kept as
// raw UTF-8, an empty object written as {}, and "graphics" created holding only "threading".
TEST(ConfigWriting, GoldenText) {
  Config config = ConfigWith(R"({"settings": [{"name": "Ä", "isActive": true}], "empty": {}})");
  config.WriteGame({60, true});
  config.WriteThreading({true, 10.0f, 3, false});
  config.WritePaths({"Spiele/Größe", ""});
  EXPECT_EQ(config.Serialise(),
            "{\n"
            "\t\"settings\": [\n"
            "\t\t{\n"
            "\t\t\t\"name\": \"Ä\",\n"
            "\t\t\t\"isActive\": true,\n"
            "\t\t\t\"game\": {\n"
            "\t\t\t\t\"maxGameFps\": 60,\n"
            "\t\t\t\t\"skipIntro\": true\n"
            "\t\t\t},\n"
            "\t\t\t\"graphics\": {\n"
            "\t\t\t\t\"threading\": {\n"
            "\t\t\t\t\t\"isActive\": true,\n"
            "\t\t\t\t\t\"sizePercentToThreadRender\": 10.0,\n"
            "\t\t\t\t\t\"numberOfRenderThreads\": 3,\n"
            "\t\t\t\t\t\"assignToSpecificCores\": false\n"
            "\t\t\t\t}\n"
            "\t\t\t},\n"
            "\t\t\t\"paths\": {\n"
            "\t\t\t\t\"gameFolder\": \"Spiele/Größe\",\n"
            "\t\t\t\t\"cdFolder\": \"\"\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t],\n"
            "\t\"empty\": {}\n"
            "}");
}

// 1.1f is not exactly representable. Widened to double it is 1.100000023841858, and the writer
// keeps that value rather than rounding back to 1.1.
TEST(ConfigWriting, FloatsAreWrittenWidenedToDouble) {
  Config config = ConfigWith(R"({"settings": [{"name": "p", "isActive": true}]})");
  config.WriteThreading({false, 1.1f, 0, false});
  EXPECT_EQ(config.doc["settings"][0]["graphics"]["threading"]["sizePercentToThreadRender"].dump(),
            "1.100000023841858");
}

// Every member the writers write takes a random value; names and the two unwritten gamepad
// slots stay at their defaults, since they cannot come back.
S RandomSettings(std::mt19937& random) {
  // Casting the full 32-bit output to int32_t gives negative numbers as well as positive ones.
  const auto number = [&] { return static_cast<std::int32_t>(random()); };
  const auto u16 = [&] { return static_cast<std::uint16_t>(random()); };
  const auto flag = [&] { return (random() & 1) != 0; };
  const auto real = [&] { return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random); };
  // Joins zero to three pieces, covering empty strings, multibyte UTF-8, and characters JSON must
  // escape (tab, quote, backslash).
  const auto text = [&] {
    static const char* const pieces[] = {"", "a", "Größe", "\t\"\\", "C:\\Games", "日本", " "};
    std::string out;
    for (unsigned n = random() % 4; n > 0; --n) {
      out += pieces[random() % std::size(pieces)];
    }
    return out;
  };
  const KeyNameMap keys = CreateKeyNameMap();
  // Only codes present in the table are chosen, so each one survives the code-to-name-to-code
  // round trip.
  const auto key = [&] {
    auto entry = keys.begin();
    std::advance(entry, random() % keys.size());
    return static_cast<std::uint16_t>(entry->first);
  };
  // Zero to three zones, each with random 16-bit bounds and a factor between -10 and 10.
  const auto zones = [&] {
    std::vector<S::Zone> list(random() % 4);
    for (S::Zone& zone : list) {
      zone = {u16(), u16(), std::uniform_real_distribution<double>(-10, 10)(random)};
    }
    return list;
  };

  S s;
  s.paths = {text(), text()};
  s.multiplayer = {number(), number(), number(), text(), text(), flag()};
  s.sound = {flag(), flag(), text(), flag(), flag(), flag(), number(), text()};
  s.graphics = {number(),
                number(),
                number(),
                flag(),
                flag(),
                {number(), number(), number(), flag(), text(), flag(), text(), flag(), text(),
                 flag(), flag(), flag(), number()},
                {flag(), real(), static_cast<std::int32_t>(random() % 256), flag()}};
  s.game = {number(), flag()};
  // The mouse and keyboard names stay "" because the writers do not write them.
  s.controls.mouse = {"",    flag(), flag(), real(), real(), flag(),
                      u16(), u16(),  u16(),  u16(),  u16()};
  s.controls.keyboard = {"", key(), key(), key(), key(), key(), key(), key()};
  S::GamePad& pad = s.controls.gamePad;
  // Every gamepad number is set through this pointer list except `buttonForward` and
  // `buttonBackwards`, which are not written.
  for (std::uint16_t* member : {&pad.controllerId,
                                &pad.buttonMiniMap,
                                &pad.buttonSpell,
                                &pad.buttonPauseMenu,
                                &pad.buttonEsc,
                                &pad.buttonFireL,
                                &pad.buttonFireR,
                                &pad.buttonMenuSelect,
                                &pad.triggerDeadZone,
                                &pad.hapticMaxGain,
                                &pad.hatNav,
                                &pad.hatMov,
                                &pad.axisLong,
                                &pad.axisLongDeadZone,
                                &pad.axisLongNavDeadZone,
                                &pad.axisTrans,
                                &pad.axisTransDeadZone,
                                &pad.axisTransNavDeadZone,
                                &pad.axisNavNs,
                                &pad.axisNavEw,
                                &pad.axisFireR,
                                &pad.axisFireL,
                                &pad.axisYaw,
                                &pad.axisYawDeadZone,
                                &pad.axisPitch,
                                &pad.axisPitchDeadZone}) {
    *member = u16();
  }
  for (bool* member :
       {&pad.hapticEnabled, &pad.hatNavInv, &pad.hatMovInv, &pad.axisLongInv, &pad.axisTransInv,
        &pad.axisNavNsInv, &pad.axisNavEwInv, &pad.axisYawInv, &pad.axisPitchInv}) {
    *member = flag();
  }
  pad.axisYawSensitivity = zones();
  pad.axisPitchSensitivity = zones();
  return s;
}

// There are 200 rounds from a fixed seed, so a failing round can be reproduced. Each round writes
// over the previous round's file.
TEST(ConfigWriting, RandomSettingsSurviveWriteSaveLoadRead) {
  TempHome tree;
  const std::string file = (tree.Root() / "config.json").string();
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const S written = RandomSettings(random);
    Config writer(file);
    // The result of Load is ignored. In round 0 the file does not exist yet, so a Default profile
    // is created on the first write.
    writer.Load(file);  // the previous round's file: its profile is overwritten in place
    WriteAllSections(writer, written);
    ASSERT_TRUE(writer.Save(file));

    Config reader(file);
    ASSERT_TRUE(reader.Load(file));
    S expected = written;
    // The name is not written, and a profile created by the writers is named "Default", so that is
    // the name the reader sees.
    expected.name = "Default";
    ASSERT_EQ(reader.ReadSettings(), expected);
  }
}

// Loading and saving must reproduce the builder's file byte for byte, including an inactive
// profile and a raw one holding empty containers, null, -0.5 and 1e-7. The output also contains no
// carriage returns.
TEST(ConfigWriting, SavingWhatWasLoadedIsByteIdentical) {
  TempHome tree;
  std::mt19937 random(7);
  S settings = RandomSettings(random);
  settings.name = "first";
  const auto first = ConfigFileBuilder()
                         .Profile(settings)
                         .Profile(RandomSettings(random), false)
                         .RawProfile(R"({"name": "raw", "list": [[], {}, null, -0.5, 1e-7]})")
                         .WriteTo(tree.Dir(), "first.json");
  const std::string second = (tree.Root() / "second.json").string();
  Config config(first);
  ASSERT_TRUE(config.Load(first));
  // Reading must not alter the document, or the saved bytes would differ.
  config.ReadSettings();
  ASSERT_TRUE(config.Save(second));
  EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(first));
  EXPECT_EQ(ReadFileBytes(second).find('\r'), std::string::npos);
}

// --- Documents without an active profile ---------------------------------------------------

TEST(NoActiveProfile, AMissingFileGetsADefaultProfileOnWrite) {
  TempHome tree;
  const std::string file = (tree.Root() / "config.json").string();
  Config config(file);
  // For a missing file, Load returns false, reading gives the defaults, and no profile is found.
  EXPECT_FALSE(config.Load(file));
  EXPECT_EQ(config.ReadSettings(), S{});
  EXPECT_EQ(config.FindActiveProfile(), nullptr);
  // The first write creates a profile named "Default" with `isActive` true.
  // `ActiveProfileForWriting` then returns that same profile, so "launchArguments" lands in it.
  config.WriteGame({75, true});
  config.ActiveProfileForWriting()["launchArguments"] = "--skip";
  ASSERT_TRUE(config.Save(file));

  Config again(file);
  ASSERT_TRUE(again.Load(file));
  S expected;
  expected.name = "Default";
  expected.launchArguments = "--skip";
  expected.game = {75, true};
  EXPECT_EQ(again.ReadSettings(), expected);
  // Still one profile, so the second access reused the profile the first write created.
  EXPECT_EQ(again.doc["settings"].size(), 1u);
}

// None of these counts as the active profile for writing: the first is inactive, the second has
// `isActive` true but no name, and the third is a string. One new profile is appended, and the
// three stay as they were.
TEST(NoActiveProfile, OneProfileIsAppendedAndTheOthersAreUntouched) {
  const char* json = R"({"settings": [{"name": "a", "isActive": false, "game": {"maxGameFps": 1}},
                                      {"isActive": true, "game": {"maxGameFps": 2}},
                                      "junk"]})";
  Config config = ConfigWith(json);
  config.WriteGame({3, false});
  config.WritePaths({"g", "c"});
  const Json before = Json::parse(json)["settings"];
  const Json& after = config.doc["settings"];
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after[i], before[i]) << i;
  }
  // The appended profile starts with name and `isActive`, followed by sections in the order they
  // were written.
  EXPECT_EQ(after[3].dump(), R"({"name":"Default","isActive":true,)"
                             R"("game":{"maxGameFps":3,"skipIntro":false},)"
                             R"("paths":{"gameFolder":"g","cdFolder":"c"}})");
  // The reader now finds the appended profile.
  EXPECT_EQ(config.ReadSettings().game.maxGameFps, 3);
}

// A null or missing "settings" is replaced by an array holding one Default profile.
TEST(NoActiveProfile, NullOrMissingSettingsBecomeAnArray) {
  for (const char* json : {R"({"settings": null})", R"({"keep": 1})"}) {
    SCOPED_TRACE(json);
    Config config = ConfigWith(json);
    // A default-constructed Game section writes `maxGameFps` 0 and `skipIntro` false.
    config.WriteGame({});
    EXPECT_EQ(config.doc["settings"].dump(),
              R"([{"name":"Default","isActive":true,"game":{"maxGameFps":0,"skipIntro":false}}])");
  }
}

// An object-form "settings" without an active profile, or a scalar, cannot take an appended
// profile. Both writing and `ActiveProfileForWriting` raise 305 and leave the document equal to
// its parse.
TEST(NoActiveProfile, ObjectFormOrScalarSettingsRaise305AndWriteNothing) {
  for (const char* json :
       {R"({"settings": {"a": {"name": "a", "isActive": false}}})", R"({"settings": {}})",
        R"({"settings": 5})", R"({"settings": "text"})", R"({"settings": false})"}) {
    SCOPED_TRACE(json);
    Config config = ConfigWith(json);
    EXPECT_EQ(TypeErrorIdOf([&] { config.WriteSound({}); }), 305);
    EXPECT_EQ(TypeErrorIdOf([&] { config.ActiveProfileForWriting(); }), 305);
    EXPECT_EQ(config.doc, Json::parse(json));
  }
}

// A Config built without loading holds {"settings": null}, and looking up the active profile
// leaves that unchanged.
TEST(NoActiveProfile, FindingNeverCreatesAProfile) {
  Config empty("unused");
  EXPECT_EQ(empty.FindActiveProfile(), nullptr);
  EXPECT_EQ(empty.doc.dump(), R"({"settings":null})");

  Config config = ConfigWith(R"({"settings": {"x": {"name": "x", "isActive": true}}})");
  // In object form an active profile is found, and the returned pointer edits the document in
  // place.
  Json* found = config.FindActiveProfile();
  ASSERT_NE(found, nullptr);
  (*found)["launchArguments"] = "-a";
  EXPECT_EQ(config.ReadSettings().launchArguments, "-a") << "object-form with an active profile";
}

}  // namespace
