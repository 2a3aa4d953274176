// Finding config.json and filling ConfigGlobals from it: discovery over a temporary HOME and
// a stand-in executable folder, the copy rules with their limits, and repeated loads in one
// process as the harness does them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/logging.h"
#include "settings/config.h"
#include "settings/config_file_candidates.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_home.h"

namespace {

using Settings = Config::Settings;

// Starts every test from the process-start globals and options, with the executable's
// folder played by the TempHome's exe/ folder.
class ConfigLoadingTest : public testing::Test {
 protected:
  // cwd_ and inCwd_ are built before SetUp runs, so the working directory is already the temporary
  // one here; logging is set up once per process because MainLogger stays set between tests.
  void SetUp() override {
    if (!MainLogger) {
      InitLogging(2);  // log.txt goes to cwd_
    }
    ResetGlobals();
    UseExeDirectory(home_);
  }
  // Clears the folder override so that a later test does not look for config.json in this test's
  // temporary tree after it has been deleted.
  void TearDown() override { config_loading_detail::SetExeDirectoryForTests(""); }

  // Value-initialized records hold the process-start values, so a test sees neither an earlier
  // test's load nor an earlier parse.
  static void ResetGlobals() {
    ConfigGlobals = ConfigGlobalsRecord{};
    CommandLineOptions = CommandLineOptionSet{};
  }
  static void UseExeDirectory(const TempHome& home) {
    config_loading_detail::SetExeDirectoryForTests(home.ExeDir().string());
  }

  // $HOME/velkor/config.json with `settings` as its one active profile, then `raw` edits.
  void WriteHomeConfig(const Settings& settings,
                       const std::function<void(ConfigFileBuilder&)>& raw = {}) {
    ConfigFileBuilder builder;
    builder.Profile(settings);
    // The raw edits run after Profile, so they can delete or replace any key the profile wrote
    // before the file reaches disk.
    if (raw) {
      raw(builder);
    }
    builder.WriteTo(home_.Dir(), TempHome::kHomeConfig);
  }

  // Order matters: inCwd_ is built from cwd_ and must follow it, and since members are destroyed
  // in reverse, inCwd_ restores the old working directory before cwd_ deletes its folder.
  TempDir cwd_;
  ScopedCwd inCwd_{cwd_.path()};
  TempHome home_;
};

// Tells whether any captured line starts with prefix and ends with suffix; rfind from position 0
// can only match at the start, and the size check keeps the subtraction from going below zero.
// With the default empty suffix every line that starts with prefix matches.
bool HasLineStartingWith(LogCaptureSink& sink, const std::string& prefix,
                         const std::string& suffix = "") {
  for (const std::string& line : sink.Lines()) {
    if (line.rfind(prefix, 0) == 0 && line.size() >= suffix.size() &&
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

// Asks for high-res graphics from the named folder, the pair each high-res case needs.
void UseHighRes(Settings& s, const char* folder) {
  s.graphics.gameDetail.useHighResGraphics = true;
  s.graphics.gameDetail.highResGraphicsFolder = folder;
}

// --- Discovery ----------------------------------------------------------------------

enum class Place { kNone, kHome, kExe, kExplicit };

// One discovery row: which files exist, whether HOME is set, and where FindConfigFile should find
// config.json.
struct DiscoveryCase {
  const char* label;
  bool explicitOption;  // --config_file_path given
  bool explicitFile;    // ... and the file it names exists
  bool homeSet;
  bool homeFile;
  bool exeFile;
  // Place's order matters: its integer value indexes the names array in the test body.
  Place found;
};

TEST_F(ConfigLoadingTest, DiscoveryTable) {
  const DiscoveryCase cases[] = {
      {"explicit missing path, though beside the executable there is one", true, false, true, true,
       true, Place::kNone},
      {"explicit existing path beats both", true, true, true, true, true, Place::kExplicit},
      {"home before the executable's folder", false, false, true, true, true, Place::kHome},
      {"only beside the executable", false, false, true, false, true, Place::kExe},
      {"HOME unset: only the executable's folder is tried", false, false, false, true, true,
       Place::kExe},
      {"HOME unset and nothing beside the executable", false, false, false, true, false,
       Place::kNone},
      {"none anywhere", false, false, true, false, false, Place::kNone},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row gets fresh globals and a tree of its own, with the executable's folder pointed into
    // it, so files from one row never reach the next.
    ResetGlobals();
    TempHome tree;
    UseExeDirectory(tree);
    // The explicit path lies outside both the home and the exe folders, and the file exists only
    // when explicitFile is set, so an explicit path naming nothing can be tested.
    const std::string explicitPath = (tree.Root() / "elsewhere" / "chosen.json").string();
    // Each file names its own place in gameFolder, so the load shows which one was read.
    const auto write = [&](const std::string& relative, const char* name) {
      Settings settings;
      settings.paths.gameFolder = name;
      ConfigFileBuilder().Profile(settings).WriteTo(tree.Dir(), relative);
    };
    if (c.homeFile) {
      write(TempHome::kHomeConfig, "home");
    }
    if (c.exeFile) {
      write(TempHome::kExeConfig, "exe");
    }
    if (c.explicitFile) {
      write("elsewhere/chosen.json", "explicit");
    }
    if (c.explicitOption) {
      CommandLineOptions.config_file_path = explicitPath;
    }
    if (!c.homeSet) {
      tree.UnsetHome();
    }

    // An empty string is the answer when no place holds a file.
    const std::string found = FindConfigFile();
    switch (c.found) {
      case Place::kNone:
        EXPECT_EQ(found, "");
        break;
      case Place::kHome:
        EXPECT_EQ(found, tree.HomeConfig().string());
        break;
      case Place::kExe:
        EXPECT_EQ(found, tree.ExeConfig().string());
        break;
      case Place::kExplicit:
        EXPECT_EQ(found, explicitPath);
        break;
    }
    // With no file found, LoadConfig throws rather than returning false.
    if (c.found == Place::kNone) {
      try {
        LoadConfig();
        ADD_FAILURE() << "no ConfigNotFoundError";
      } catch (const ConfigNotFoundError& error) {
        EXPECT_STREQ(error.what(), "Config.json not found!");
        // The places looked at, in order, for a caller to name.
        std::vector<std::string> looked;
        // Given --config_file_path, only that path is tried, so the list has one entry even when
        // home and exe files exist; otherwise home comes first, and only when HOME is set.
        if (c.explicitOption) {
          looked = {explicitPath};
        } else {
          if (c.homeSet) {
            looked.push_back(tree.HomeConfig().string());
          }
          looked.push_back(tree.ExeConfig().string());
        }
        EXPECT_EQ(error.places(), looked);
      }
      // The throw comes before any copy, so gameFolder keeps the value ResetGlobals gave it.
      EXPECT_EQ(ConfigGlobals.gameFolder, "GLOAMRE");
      continue;
    }
    EXPECT_TRUE(LoadConfig());
    // kHome is 1 and indexes "home", so a row that finds the home file expects gameFolder "home".
    const char* names[] = {"", "home", "exe", "explicit"};
    EXPECT_EQ(ConfigGlobals.gameFolder, names[static_cast<int>(c.found)]);
    // The configurator edits the very file the game reads.
    if (!c.explicitOption) {
      // Checked only for rows without --config_file_path, since ConfigFileToEdit is given just the
      // executable's folder.
      EXPECT_EQ(ConfigFileToEdit(tree.ExeDir().string()), found);
    }
  }
}

TEST_F(ConfigLoadingTest, DebugMessagesOptionSaysWhichFileOrThatNoneWasFound) {
  // With show_debug_messages1 set, LoadConfig writes one line to stdout: the not-found line before
  // it throws, and once a home file exists, the path it used.
  CommandLineOptions.show_debug_messages1 = 1;
  testing::internal::CaptureStdout();
  EXPECT_THROW(LoadConfig(), ConfigNotFoundError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Config File cannot be found... Exiting\n");

  WriteHomeConfig(Settings{});
  testing::internal::CaptureStdout();
  LoadConfig();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Using Config File: " + home_.HomeConfig().string() + "\n");
}

TEST_F(ConfigLoadingTest, UnparsableFileLeavesTheSettingsDefaultsAndSaysSo) {
  // The text stops inside an object, so parsing fails; LoadConfig still returns true, prints the
  // parse error to stdout and logs the reason ending in "; defaults apply".
  home_.Dir().Write(TempHome::kHomeConfig, "{\"settings\": [ {\"name\": ");
  ScopedLogCapture capture;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(LoadConfig());
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("JSON parse error: ", 0), 0u);
  EXPECT_TRUE(HasLineStartingWith(capture.sink(),
                                  "config.json could not be read: [json.exception.parse_error",
                                  "; defaults apply"));
  // The settings model's defaults, not the process-start values, are what gets copied.
  EXPECT_EQ(ConfigGlobals.maxGameFps, 0);
  // viewDistanceScale 2 differs from the 1 that ResetGlobals leaves, which the CopyRulesTable rows
  // for 0 and 4 show, so this value proves the model's defaults were copied.
  EXPECT_EQ(ConfigGlobals.gameFolder, "");
  EXPECT_TRUE(ConfigGlobals.reflections);
  EXPECT_EQ(ConfigGlobals.viewDistanceScale, 2);
}

// Each file that gives no settings says why in its own words.
TEST_F(ConfigLoadingTest, FilesWithoutSettingsSayWhyAndDefaultsApply) {
  // Each row makes the home config a different unreadable thing and gives the reason the log line
  // must carry.
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;
  };
  const std::string path = home_.HomeConfig().string();
  const Case cases[] = {
      {"empty", [&] { home_.Dir().Write(TempHome::kHomeConfig, ""); }, "the file is empty"},
      {"a folder", [&] { std::filesystem::create_directories(path); },
       path + " is a folder, not a file"},
      {"a literal null", [&] { home_.Dir().Write(TempHome::kHomeConfig, "null"); },
       "it holds null, not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one path, so whatever the previous row left there, file or folder, is removed
    // first; remove_all handles both.
    std::filesystem::remove_all(path);
    c.make();
    ScopedLogCapture capture;
    EXPECT_TRUE(LoadConfig());
    EXPECT_TRUE(HasLineStartingWith(capture.sink(), "config.json could not be read: " + c.reason,
                                    "; defaults apply"))
        << (capture.sink().Lines().empty() ? "" : capture.sink().Lines().back());
    EXPECT_EQ(ConfigGlobals.viewDistanceScale, 2);
  }
}

TEST_F(ConfigLoadingTest, DocumentWithoutProfilesAppliesDefaultsQuietly) {
  // An empty object parses but holds no settings list; this is not treated as unreadable, so
  // nothing is logged and defaults still apply.
  home_.Dir().Write(TempHome::kHomeConfig, "{}");
  ScopedLogCapture capture;
  EXPECT_TRUE(LoadConfig());
  EXPECT_FALSE(HasLineStartingWith(capture.sink(), "config.json could not be read"));
  EXPECT_EQ(ConfigGlobals.viewDistanceScale, 2);
}

// LoadConfig does not catch type mismatches: a number for the isActive flag, an array at the top,
// and a number where the threading object belongs each throw the JSON type_error with the id
// listed.
TEST_F(ConfigLoadingTest, JsonTypeErrorsOfTheReaderPropagate) {
  struct Case {
    const char* text;
    int id;
  };
  for (const Case& c :
       {Case{R"({"settings": [{"name": "a", "isActive": 1}]})", 302}, Case{"[1, 2]", 305},
        Case{R"({"settings": [{"name": "a", "isActive": true, "graphics": {"threading": 3}}]})",
             306}}) {
    SCOPED_TRACE(c.text);
    home_.Dir().Write(TempHome::kHomeConfig, c.text);
    try {
      LoadConfig();
      ADD_FAILURE() << "no type error";
    } catch (const Config::Json::type_error& error) {
      EXPECT_EQ(error.id, c.id);
    }
  }
}

// Errors other than "not found" in the existence and folder tests are not swallowed.
TEST_F(ConfigLoadingTest, FileSystemErrorsPropagate) {
  // The link in HOME named velkor points at itself, so resolving it fails with a loop error, not
  // "not found"; both FindConfigFile and LoadConfig must let that error out.
  std::filesystem::create_directory_symlink("velkor", home_.Home() / "velkor");  // a loop
  EXPECT_THROW(FindConfigFile(), std::filesystem::filesystem_error);
  EXPECT_THROW(LoadConfig(), std::filesystem::filesystem_error);

  // Second half: home/velkor is now a real folder and the loop moves to hr inside it, so discovery
  // succeeds and the error comes from looking up the high-res folder hr/tiles during the load.
  std::filesystem::remove(home_.Home() / "velkor");
  home_.Dir().MakeDir("home/velkor");
  std::filesystem::create_directory_symlink("hr", home_.Home() / "velkor" / "hr");
  Settings settings;
  UseHighRes(settings, "hr/tiles");
  WriteHomeConfig(settings);
  EXPECT_THROW(LoadConfig(), std::filesystem::filesystem_error);
}

// --- ConfigGlobals ------------------------------------------------------------------

struct GlobalsCase {
  const char* label;
  std::function<void(Settings&)> edit;
  std::function<void(const ConfigGlobalsRecord&)> expect;
  std::vector<std::string> foldersUnderHome = {};  // created in $HOME/velkor
  // Edits to the builder after the profile is added, for values Settings cannot hold or keys to
  // delete.
  std::function<void(ConfigFileBuilder&)> raw = {};
  const char* logLine = nullptr;  // a line the load must log (prefix)
};

// Sets the window size in the profile; ExpectWindow below checks the size the load copied.
std::function<void(Settings&)> Window(int32_t width, int32_t height) {
  return [=](Settings& s) {
    s.graphics.windowResWidth = width;
    s.graphics.windowResHeight = height;
  };
}

std::function<void(const ConfigGlobalsRecord&)> ExpectWindow(int32_t width, int32_t height) {
  return [=](const ConfigGlobalsRecord& c) {
    EXPECT_EQ(c.windowResWidth, width);
    EXPECT_EQ(c.windowResHeight, height);
  };
}

// A game resolution and UI scale in one edit.
std::function<void(Settings&)> GameScreen(int32_t width, int32_t height, int32_t scale = 1) {
  return [=](Settings& s) {
    s.graphics.gameDetail.gameResWidth = width;
    s.graphics.gameDetail.gameResHeight = height;
    s.graphics.gameDetail.gameUiScale = scale;
  };
}

std::function<void(const ConfigGlobalsRecord&)> ExpectScreen(int32_t width, int32_t height,
                                                             int32_t scale) {
  return [=](const ConfigGlobalsRecord& c) {
    EXPECT_EQ(c.gameResWidth, width);
    EXPECT_EQ(c.gameResHeight, height);
    EXPECT_EQ(c.gameUiScale, scale);
  };
}

void UseMenuAndFontFolders(Settings& s) {
  auto& d = s.graphics.gameDetail;
  d.useFixedMenuGraphics = true;
  d.fixedMenuGraphicsFolder = "menu";
  d.useExtendedFonts = true;
  d.extendedFontsFolder = "fonts";
}

// Built afresh on each call; a row without edit writes the default profile, and a row without
// logLine skips the log check.
std::vector<GlobalsCase> GlobalsCases() {
  return {
      {"a profile without paths names no folders",
       [](Settings& s) { s.paths.gameFolder = "X"; },
       [](const ConfigGlobalsRecord& c) {
         // With the paths object deleted from the file, the folders come out empty; the "X" set in
         // the profile never reaches the load.
         EXPECT_EQ(c.gameFolder, "");
         EXPECT_EQ(c.cdFolder, "");
       },
       {},
       [](ConfigFileBuilder& b) { b.Remove("/settings/0/paths"); }},
      {"window 800 x 400 is too low: 640 x 480", Window(800, 400), ExpectWindow(640, 480)},
      {"window 1920 x 1080 kept", Window(1920, 1080), ExpectWindow(1920, 1080)},
      {"game 300 x 600 is too narrow: 320 x 200", GameScreen(300, 600), ExpectScreen(320, 200, 1)},
      {"game 3840 x 2160 fills the screen buffer exactly", GameScreen(3840, 2160, 6),
       ExpectScreen(3840, 2160, 6)},
      {"game 7680 x 4320 overruns the screen buffer: 640 x 480",
       GameScreen(7680, 4320, 4),
       ExpectScreen(640, 480, 1),
       {},
       {},
       "Game resolution 7680x4320 exceeds the screen buffer"},
      {"UI scale 4 stays at 2560", GameScreen(2560, 1440, 4), ExpectScreen(2560, 1440, 4)},
      {"UI scale 4 becomes 3 at 1920", GameScreen(1920, 1080, 4), ExpectScreen(1920, 1080, 3)},
      {"UI scale 4 becomes 2 at 1280", GameScreen(1280, 720, 4), ExpectScreen(1280, 720, 2)},
      {"UI scale 0 becomes 1", GameScreen(1280, 720, 0), ExpectScreen(1280, 720, 1)},
      {"negative UI scale becomes 1", GameScreen(1280, 720, -7), ExpectScreen(1280, 720, 1)},
      {"UI scale 1 stays below 640", GameScreen(320, 200, 1), ExpectScreen(320, 200, 1)},
      {"UI scale 12 at 7680 is capped at 8", GameScreen(7680, 1080, 12),
       ExpectScreen(7680, 1080, 8)},
      {"8 sound channels leave 10", [](Settings& s) { s.sound.maxSimultaniousSounds = 8; },
       [](const ConfigGlobalsRecord& c) {
         // The danger layer channel is expected one past the channel count: 16 gives 17, and 8
         // requested gives 10 and so 11.
         EXPECT_EQ(c.SoundChannelCount, 10);
         EXPECT_EQ(c.DangerLayerChannel, 11);
       }},
      {"16 sound channels taken", [](Settings& s) { s.sound.maxSimultaniousSounds = 16; },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_EQ(c.SoundChannelCount, 16);
         EXPECT_EQ(c.DangerLayerChannel, 17);
       }},
      {"oggMusic forces hqSound",
       [](Settings& s) {
         // oggMusic true turns hqSound on in the copy though the profile says false.
         s.sound.oggMusic = true;
         s.sound.hqSound = false;
       },
       [](const ConfigGlobalsRecord& c) { EXPECT_TRUE(c.hqSound); }},
      {"hqSound off without oggMusic",
       [](Settings& s) {
         s.sound.oggMusic = false;
         s.sound.hqSound = false;
       },
       [](const ConfigGlobalsRecord& c) { EXPECT_FALSE(c.hqSound); }},
      {"oggFolder of 511 characters fits",
       [](Settings& s) {
         // 511 characters are taken whole; in the 512 row below the folder is refused and
         // speechFolder, 600 long, is left empty too.
         s.sound.oggFolder = std::string(511, 'o');
         s.sound.speechFolder = "speech";
       },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_EQ(std::string(c.oggFolder), std::string(511, 'o'));
         EXPECT_STREQ(c.speechFolder, "speech");
       }},
      {"oggFolder of 512 characters is refused",
       [](Settings& s) {
         s.sound.oggFolder = std::string(512, 'o');
         s.sound.speechFolder = std::string(600, 's');
       },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_STREQ(c.oggFolder, "");
         EXPECT_STREQ(c.speechFolder, "");
       },
       {},
       {},
       "oggFolder is longer than 511 characters"},
      {"viewDistanceScale 0 keeps the previous value",
       [](Settings& s) { s.graphics.gameDetail.viewDistanceScale = 0; },
       [](const ConfigGlobalsRecord& c) { EXPECT_EQ(c.viewDistanceScale, 1); }},
      {"viewDistanceScale 4 keeps the previous value",
       [](Settings& s) { s.graphics.gameDetail.viewDistanceScale = 4; },
       [](const ConfigGlobalsRecord& c) { EXPECT_EQ(c.viewDistanceScale, 1); }},
      {"viewDistanceScale 3 taken",
       [](Settings& s) { s.graphics.gameDetail.viewDistanceScale = 3; },
       [](const ConfigGlobalsRecord& c) { EXPECT_EQ(c.viewDistanceScale, 3); }},
      {"threading off: no render threads, core pinning untouched",
       [](Settings& s) {
         // Values go in member order: isActive, the percentage, the thread count and core pinning,
         // as the checks read them back; with threading off, the count is 0 and pinning false
         // though 4 and true were given.
         s.graphics.threading = {false, 25.0f, 4, true};
       },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_FALSE(c.RenderThreadSettings.isActive);
         EXPECT_EQ(c.RenderThreadSettings.numberOfRenderThreads, 0);
         EXPECT_FALSE(c.RenderThreadSettings.assignToSpecificCores);
         EXPECT_EQ(c.RenderThreadSettings.sizePercentToThreadRender, 25.0f);
       }},
      {"threading on with 0 threads: 1",
       [](Settings& s) {
         // Threading on with 0 threads is raised to 1, and the pinning flag is copied.
         s.graphics.threading = {true, 10.0f, 0, true};
       },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_TRUE(c.RenderThreadSettings.isActive);
         EXPECT_EQ(c.RenderThreadSettings.numberOfRenderThreads, 1);
         EXPECT_TRUE(c.RenderThreadSettings.assignToSpecificCores);
       }},
      {"gamepad axes count from 0, flags by inversion",
       [](Settings& s) {
         // Axis numbers are one higher in the profile than in the record: 3 becomes 2, 1 becomes
         // 0, 6 becomes 5.
         auto& p = s.controls.gamePad;
         p.axisYaw = 3;
         p.axisYawInv = true;
         p.axisPitch = 2;
         p.axisFireR = 1;
         p.axisFireL = 6;
         p.axisNavEw = 5;
         p.axisNavEwInv = true;
         p.hatNav = 1;
         p.hatNavInv = true;
         p.hatMov = 2;
       },
       [](const ConfigGlobalsRecord& c) {
         const auto& g = c.GamepadConfig;
         EXPECT_EQ(g.axisYaw, 2);
         EXPECT_EQ(g.axisPitch, 1);
         EXPECT_EQ(g.axisFireR, 0);
         EXPECT_EQ(g.axisFireL, 5);
         EXPECT_EQ(g.axisNavEw, 4);
         // For each axis function: 0 when no axis is set, 1 when one is set, 3 when set and
         // inverted; hats follow the same rule, so hatNav 1 inverted gives index 0 and flags 3.
         const uint8_t flags[8] = {3, 1, 0, 0, 0, 3, 1, 1};
         for (int i = 0; i < 8; ++i) {
           EXPECT_EQ(g.axisFlags[i], flags[i]) << "axis function " << i;
         }
         EXPECT_EQ(g.hatNav, 0);
         EXPECT_EQ(g.hatNavFlags, 3);
         EXPECT_EQ(g.hatMov, 1);
         EXPECT_EQ(g.hatMovFlags, 1);
       }},
      {"mouse scale 0 and a negative one become 1",
       [](Settings& s) {
         // Each scale that is not positive becomes 1.0, and only the message for X is checked; the
         // next row writes 1e300 straight into the first mouse entry, which is too large for a
         // float, is read as 0 and meets the same rule.
         s.controls.mouse.mouseScaleX = 0.0f;
         s.controls.mouse.mouseScaleY = -2.0f;
       },
       [](const ConfigGlobalsRecord& c) {
         EXPECT_EQ(c.mouseScaleX, 1.0f);
         EXPECT_EQ(c.mouseScaleY, 1.0f);
       },
       {},
       {},
       "mouseScaleX 0 is not a positive number"},
      {"mouse scale beyond the float range reads as 0 and becomes 1",
       {},
       [](const ConfigGlobalsRecord& c) { EXPECT_EQ(c.mouseScaleX, 1.0f); },
       {},
       [](ConfigFileBuilder& b) { b.Set("/settings/0/controls/mouse/0/mouseScaleX", "1e300"); }},
      {"high-res folder not found: flags stay off, 32-pixel blocks",
       [](Settings& s) { UseHighRes(s, "graphics/high-res"); },
       [](const ConfigGlobalsRecord& c) {
         // The folder name is copied even when the folder is not found; only the flags and the
         // block size depend on finding it.
         EXPECT_EQ(c.highResGraphicsFolder, "graphics/high-res");
         EXPECT_FALSE(c.highResGraphics);
         EXPECT_FALSE(c.highResTextures);
         EXPECT_EQ(c.blockTextureSize, 32);
       }},
      {"high-res folder found under HOME, in another letter case",
       [](Settings& s) { UseHighRes(s, "graphics/high-res"); },
       [](const ConfigGlobalsRecord& c) {
         // The folder is created as Graphics/High-Res while the profile asks for
         // graphics/high-res, and it is still found; the block size then goes from 32 to 128.
         EXPECT_TRUE(c.highResGraphics);
         EXPECT_TRUE(c.highResTextures);
         EXPECT_EQ(c.blockTextureSize, 128);
       },
       {"Graphics/High-Res"}},
      {"high-res folder present but not asked for",
       [](Settings& s) {
         UseHighRes(s, "graphics/high-res");
         s.graphics.gameDetail.useHighResGraphics = false;
       },
       [](const ConfigGlobalsRecord& c) {
         // A folder that exists does not turn the flags on by itself.
         EXPECT_FALSE(c.highResGraphics);
         EXPECT_EQ(c.blockTextureSize, 32);
       },
       {"graphics/high-res"}},
      {"an empty high-res folder name is never looked up",
       [](Settings& s) { UseHighRes(s, ""); },
       [](const ConfigGlobalsRecord& c) {
         // foldersUnderHome {""} makes home/velkor itself exist, so an empty name would be found
         // if it were looked up.
         EXPECT_EQ(c.highResGraphicsFolder, "");
         EXPECT_FALSE(c.highResGraphics);
       },
       {""}},
      {"fixed menu and font folders found",
       UseMenuAndFontFolders,
       [](const ConfigGlobalsRecord& c) {
         EXPECT_EQ(c.fixedMenuGraphicsFolder, "menu");
         EXPECT_TRUE(c.fixedMenuGraphics);
         EXPECT_EQ(c.extendedFontsFolder, "fonts");
         EXPECT_TRUE(c.extendedFonts);
       },
       {"menu", "fonts"}},
      {"fixed menu and font folders asked for but absent", UseMenuAndFontFolders,
       [](const ConfigGlobalsRecord& c) {
         // Same profile as the row above but no folders made, so both flags stay false.
         EXPECT_FALSE(c.fixedMenuGraphics);
         EXPECT_FALSE(c.extendedFonts);
       }},
  };
}

// Each row gets its own tree, its folders under home/velkor and fresh globals; the ASSERT on
// LoadConfig ends the whole table at the first row that fails to load.
TEST_F(ConfigLoadingTest, CopyRulesTable) {
  for (const GlobalsCase& c : GlobalsCases()) {
    SCOPED_TRACE(c.label);
    ResetGlobals();
    TempHome home;
    UseExeDirectory(home);
    for (const std::string& folder : c.foldersUnderHome) {
      home.Dir().MakeDir("home/velkor/" + folder);
    }
    Settings settings;
    if (c.edit) {
      c.edit(settings);
    }
    ConfigFileBuilder builder;
    builder.Profile(settings);
    if (c.raw) {
      c.raw(builder);
    }
    builder.WriteTo(home.Dir(), TempHome::kHomeConfig);

    // Capture starts before the load so the log check sees the load's own lines.
    ScopedLogCapture capture;
    ASSERT_TRUE(LoadConfig());
    c.expect(ConfigGlobals);
    if (c.logLine) {
      EXPECT_TRUE(HasLineStartingWith(capture.sink(), c.logLine)) << c.logLine;
    }
  }
}

// Every copied member with a value of its own, so that a swapped or forgotten member shows.
TEST_F(ConfigLoadingTest, PlainCopiesLandInTheirMembers) {
  Settings s;
  // skipIntro true is expected to read back as 1.
  s.game = {75, true};
  s.paths = {"GameHere", "CdHere"};
  s.sound = {false, false, "ogg", true, true, true, 12, "speech"};
  s.graphics.displayIndex = 2;
  s.graphics.maintainAspectRatio = false;
  s.graphics.startWindowed = true;
  s.graphics.gameDetail.sky = false;
  s.graphics.gameDetail.reflections = true;
  s.graphics.gameDetail.dynamicLighting = false;
  s.graphics.gameDetail.fixedMenuGraphicsFolder = "fm";
  s.graphics.gameDetail.extendedFontsFolder = "ef";
  auto& m = s.controls.mouse;
  m.invertYAxis = false;
  m.invertXAxis = true;
  m.mouseScaleX = 1.5f;
  m.mouseScaleY = 0.25f;
  m.disableLRButtonsMenuOpen = true;
  m.spellLeft = 11;
  m.spellRight = 12;
  m.map = 13;
  m.spellMenu = 14;
  m.spellMenuMark = 15;
  auto& k = s.controls.keyboard;
  // First comes the name, which the writers never write, then seven key codes that land in
  // keyBindings in the same order.
  k = {"", 26, 22, 4, 7, 16, 44, 225};
  auto& p = s.controls.gamePad;
  p.controllerId = 3;
  p.buttonMiniMap = 21;
  p.buttonSpell = 22;
  p.buttonPauseMenu = 23;
  p.buttonEsc = 24;
  p.buttonFireL = 25;
  p.buttonFireR = 26;
  p.buttonMenuSelect = 27;
  p.triggerDeadZone = 31;
  p.hapticEnabled = true;
  p.hapticMaxGain = 60;
  p.axisLongDeadZone = 32;
  p.axisLongNavDeadZone = 33;
  p.axisTransDeadZone = 34;
  p.axisTransNavDeadZone = 35;
  p.axisYawDeadZone = 36;
  p.axisPitchDeadZone = 37;
  // Each zone is start, end and factor, as the checks on yawZones read them.
  p.axisYawSensitivity = {{0, 1000, 0.5}, {1000, 32767, 2.0}};
  p.axisPitchSensitivity = {{10, 20, 1.25}};
  WriteHomeConfig(s);

  ASSERT_TRUE(LoadConfig());
  const ConfigGlobalsRecord& c = ConfigGlobals;
  EXPECT_EQ(c.maxGameFps, 75);
  EXPECT_EQ(c.skipIntro, 1);
  EXPECT_EQ(c.gameFolder, "GameHere");
  EXPECT_EQ(c.cdFolder, "CdHere");
  EXPECT_FALSE(c.hqSound);
  EXPECT_TRUE(c.fixSpeedSound);
  EXPECT_TRUE(c.autoShowObjectivesForForeignLanguages);
  EXPECT_FALSE(c.oggMusic);
  EXPECT_TRUE(c.oggMusicAlternative);
  EXPECT_EQ(c.SoundChannelCount, 12);
  EXPECT_STREQ(c.oggFolder, "ogg");
  EXPECT_STREQ(c.speechFolder, "speech");
  EXPECT_EQ(c.displayIndex, 2);
  EXPECT_FALSE(c.maintainAspectRatio);
  EXPECT_TRUE(c.startWindowed);
  EXPECT_FALSE(c.sky);
  EXPECT_TRUE(c.reflections);
  EXPECT_FALSE(c.dynamicLighting);
  EXPECT_EQ(c.fixedMenuGraphicsFolder, "fm");
  EXPECT_EQ(c.extendedFontsFolder, "ef");
  // The profile sets neither the fixed tmaps folder nor the renderer choice; the load still gives
  // these values.
  EXPECT_EQ(c.fixedTmapsFolder, "graphics/fixed/tmaps");
  EXPECT_EQ(c.RendererChoice, "");
  EXPECT_FALSE(c.invertYAxis);
  EXPECT_TRUE(c.invertXAxis);
  EXPECT_EQ(c.mouseScaleX, 1.5f);
  EXPECT_EQ(c.mouseScaleY, 0.25f);
  EXPECT_TRUE(c.disableLRButtonsMenuOpen);
  EXPECT_EQ(std::vector<int32_t>(c.mouseButtons, c.mouseButtons + 5),
            (std::vector<int32_t>{11, 12, 13, 14, 15}));
  EXPECT_EQ(std::vector<int32_t>(c.keyBindings, c.keyBindings + 7),
            (std::vector<int32_t>{26, 22, 4, 7, 16, 44, 225}));
  const GamepadConfigRecord& g = c.GamepadConfig;
  EXPECT_EQ(g.controllerId, 3);
  // buttonForward and buttonBackwards are not written to the file, so they read back as 0.
  EXPECT_EQ((std::vector<int>{g.buttonMiniMap, g.buttonSpell, g.buttonPauseMenu, g.buttonEsc,
                              g.buttonFireL, g.buttonFireR, g.buttonMenuSelect, g.buttonForward,
                              g.buttonBackwards}),
            (std::vector<int>{21, 22, 23, 24, 25, 26, 27, 0, 0}));
  EXPECT_EQ((std::vector<int>{g.triggerDeadZone, g.axisLongDeadZone, g.axisLongNavDeadZone,
                              g.axisTransDeadZone, g.axisTransNavDeadZone, g.axisYawDeadZone,
                              g.axisPitchDeadZone}),
            (std::vector<int>{31, 32, 33, 34, 35, 36, 37}));
  EXPECT_TRUE(g.hapticEnabled);
  EXPECT_EQ(g.hapticMaxGain, 60);
  ASSERT_EQ(g.yawZones.size(), 2u);
  EXPECT_EQ(g.yawZones[1].start, 1000);
  EXPECT_EQ(g.yawZones[1].end, 32767);
  EXPECT_EQ(g.yawZones[1].factor, 2.0);
  ASSERT_EQ(g.pitchZones.size(), 1u);
  EXPECT_EQ(g.pitchZones[0].factor, 1.25);
}

// The harness runs the game's main, and so LoadConfig, once per test in one process.
TEST_F(ConfigLoadingTest, SecondLoadOverwritesCopiesButNeverClearsDerivedFlags) {
  // The first load finds hr and fm under home and so sets the derived flags that the second load
  // must not clear.
  Settings first;
  UseHighRes(first, "hr");
  first.graphics.gameDetail.useFixedMenuGraphics = true;
  first.graphics.gameDetail.fixedMenuGraphicsFolder = "fm";
  first.sound.maxSimultaniousSounds = 16;
  first.graphics.gameDetail.viewDistanceScale = 3;
  first.controls.gamePad.axisLong = 4;
  first.controls.gamePad.axisLongInv = true;
  first.controls.gamePad.axisYawSensitivity = {{0, 1, 1.0}, {1, 2, 2.0}, {2, 3, 3.0}};
  first.paths.gameFolder = "first";
  home_.Dir().MakeDir("home/velkor/hr");
  home_.Dir().MakeDir("home/velkor/fm");
  WriteHomeConfig(first);
  ASSERT_TRUE(LoadConfig());
  ASSERT_TRUE(ConfigGlobals.highResGraphics);
  ASSERT_EQ(ConfigGlobals.blockTextureSize, 128);

  Settings second;  // nothing asked for, values that the rules refuse
  second.sound.maxSimultaniousSounds = 8;
  second.graphics.gameDetail.viewDistanceScale = 0;
  second.controls.gamePad.axisYawSensitivity = {{5, 6, 0.5}};
  second.paths.gameFolder = "second";
  WriteHomeConfig(second);
  ASSERT_TRUE(LoadConfig());
  const ConfigGlobalsRecord& c = ConfigGlobals;
  EXPECT_EQ(c.gameFolder, "second");
  EXPECT_TRUE(c.highResGraphics);
  EXPECT_TRUE(c.highResTextures);
  EXPECT_TRUE(c.fixedMenuGraphics);
  EXPECT_EQ(c.blockTextureSize, 32);  // the block size, unlike the flags, follows each load
  // The second profile's 8 channels do not replace the 16 of the first load, and viewDistanceScale
  // 0 is refused, so 3 stays.
  EXPECT_EQ(c.SoundChannelCount, 16);
  EXPECT_EQ(c.DangerLayerChannel, 17);
  EXPECT_EQ(c.viewDistanceScale, 3);
  // axisLong is unset in the second profile and comes back 0, yet its flag at index 2 keeps the 3
  // the first load's inverted axis gave.
  EXPECT_EQ(c.GamepadConfig.axisLong, 0);
  EXPECT_EQ(c.GamepadConfig.axisFlags[2], 3);
  ASSERT_EQ(c.GamepadConfig.yawZones.size(), 1u);  // replaced, not appended to
  EXPECT_EQ(c.GamepadConfig.yawZones[0].start, 5);
}

}  // namespace
