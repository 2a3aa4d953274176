// The generated demo installation: the same bytes every time (the hash is pinned), the
// write rules of its folder, the whole start-up over it, and every built loader reading
// its files.
#include "tests/support/demo_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/platform/ail_emulation.h"
#include "engine/platform/audio_sync.h"
#include "engine/render/thing_sprite_table.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/rnc.h"
#include "engine/shell/data/spell_table.h"
#include "engine/shell/data/terrain_block_sheet.h"
#include "engine/shell/game_main.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/film/film_player.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/text_box.h"
#include "engine/ui/menus/intro_screens.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"
#include "engine/world/create_thing.h"
#include "engine/world/mana_balls.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "settings/config.h"
#include "tests/support/demo_canvas.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_language.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_textures.h"
#include "tests/support/demo_things.h"
#include "tests/support/demo_title.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/log_capture.h"
#include "tests/support/pointer_aim.h"
#include "tests/support/search_dat_writer.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

// Regenerate only on purpose: a change of any generator changes the demo tree.
constexpr const char* kPinnedDemoTreeHash = "0d48175c6f74f7b9";

using Bytes = std::vector<uint8_t>;

// Every file under `dir` but config.json, which names the folder itself.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string relative = fs::relative(entry.path(), dir).generic_string();
    if (entry.is_regular_file() && relative != "config.json") {
      files[relative] = ReadFileBytes(entry.path());
    }
    if (entry.is_directory()) {
      files[relative + "/"] = "";
    }
  }
  return files;
}

Bytes Unpacked(const std::string& stored) {
  Bytes bytes(stored.begin(), stored.end());
  const bool packed = bytes.size() >= 8 && HasRncSignature(bytes.data(), bytes.size());
  Bytes out(packed ? (std::size_t{bytes[4]} << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]) : 0);
  const int32_t size = RncUnpack(bytes.data(), bytes.size(), out.data(), out.size());
  EXPECT_GE(size, 0);
  if (size == 0) {
    return bytes;
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// A reading of the sprite format of our own: the rows of sprite `index` of a DAT+TAB pair.
SpriteImage DecodeSprite(const Bytes& dat, const Bytes& tab, int index) {
  const uint8_t* entry = tab.data() + 6 * index;
  const uint32_t offset = entry[0] | entry[1] << 8 | entry[2] << 16 | uint32_t{entry[3]} << 24;
  SpriteImage sprite(entry[4], entry[5]);
  std::size_t at = offset;
  for (int y = 0; y < sprite.height; ++y) {
    int x = 0;
    for (int8_t control = static_cast<int8_t>(dat.at(at++)); control != 0;
         control = static_cast<int8_t>(dat.at(at++))) {
      if (control < 0) {
        x -= control;
      } else {
        for (int i = 0; i < control; ++i) {
          sprite.at(x++, y) = dat.at(at++);
        }
      }
      EXPECT_LE(x, sprite.width);
    }
  }
  return sprite;
}

// Tmap `n` of a TMAPS set as the game stores it (its DAT, and its TAB unpacked), unpacked: a
// 6-byte header (flags, width, height) and the pixels row by row.
Bytes StoredTmap(const std::string& dat, const Bytes& tab, int n) {
  const auto offset = [&](int tmap) {
    const std::size_t at = 10 * static_cast<std::size_t>(tmap) + 4;
    return tab[at] | tab[at + 1] << 8 | tab[at + 2] << 16 | uint32_t{tab[at + 3]} << 24;
  };
  return Unpacked(dat.substr(offset(n), offset(n + 1) - offset(n)));
}

class DemoTreeTest : public testing::Test {
 protected:
  // The tree is built once: generating it takes seconds in the sanitizer build.
  static void SetUpTestSuite() {
    content_ = std::make_unique<DemoTreeContent>(BuildDemoTree());
    dir_ = std::make_unique<TempDir>();
    ASSERT_EQ(Write(dir_->path() / "demo").result, DemoWriteResult::Written);
  }
  static void TearDownTestSuite() {
    dir_.reset();
    content_.reset();
  }
  static DemoWriteReport Write(const fs::path& dir) { return WriteDemoTree(dir, *content_); }

  static fs::path Tree() { return dir_->path() / "demo"; }
  static std::string Read(const std::string& relative) { return ReadFileBytes(Tree() / relative); }

  // The start-up over the demo tree as scripts/play.sh runs it, headless; its result.
  int RunStartup() {
    ScopedEnv home("HOME", dir_->str().c_str());  // no config.json or game folder of the runner's
    return game_.Run(
        {"--config_file_path", (Tree() / "config.json").string(), "skipscreens", "level", "1"});
  }

  HeadlessGame game_;
  static std::unique_ptr<DemoTreeContent> content_;
  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<DemoTreeContent> DemoTreeTest::content_;
std::unique_ptr<TempDir> DemoTreeTest::dir_;

TEST_F(DemoTreeTest, TwoFoldersGetTheSameBytesAndThePinnedHash) {
  // Two fresh trees: the shared one gets the saves of the games the other tests start in it.
  TempDir first;
  TempDir second;
  ASSERT_EQ(Write(first.path() / "demo").result, DemoWriteResult::Written);
  ASSERT_EQ(Write(second.path() / "demo").result, DemoWriteResult::Written);
  EXPECT_EQ(FilesUnder(first.path() / "demo"), FilesUnder(second.path() / "demo"));

  const DemoTreeContent& content = *content_;
  EXPECT_EQ(DemoTreeHash(content), kPinnedDemoTreeHash);
  EXPECT_EQ(Read(kDemoMarkerName), std::string("velkor demo tree\n") + kPinnedDemoTreeHash + "\n");
  for (const DemoTreeFile& file : content.files) {
    EXPECT_EQ(Read(file.path), std::string(file.bytes.begin(), file.bytes.end())) << file.path;
  }
}

TEST_F(DemoTreeTest, ConfigJsonNamesTheTreesOwnFoldersAndAFrameRate) {
  for (const fs::path& dir : {Tree(), dir_->path() / "second"}) {
    ASSERT_NE(Write(dir).result, DemoWriteResult::Refused);
    Config config((dir / "config.json").string());
    ASSERT_TRUE(config.Load((dir / "config.json").string()));
    const Config::Settings settings = config.ReadSettings();
    EXPECT_EQ(settings.paths.gameFolder, (dir / "GLOAMRE").string());
    EXPECT_EQ(settings.paths.cdFolder, (dir / "CD_Files").string());
    EXPECT_EQ(settings.game.maxGameFps, kDemoFrameRate);
  }
}

TEST_F(DemoTreeTest, ASecondWriteLeavesAnUpToDateTreeAlone) {
  const auto before = fs::last_write_time(Tree() / "CD_Files/DATA/BLOCK32.DAT");
  const DemoWriteReport report = Write(Tree());
  EXPECT_EQ(report.result, DemoWriteResult::UpToDate) << report.message;
  EXPECT_EQ(fs::last_write_time(Tree() / "CD_Files/DATA/BLOCK32.DAT"), before);
}

TEST_F(DemoTreeTest, AnOutdatedOrDamagedDemoTreeIsRewrittenAndOtherFilesStay) {
  TempDir scratch;
  const fs::path dir = scratch.path() / "demo";
  ASSERT_EQ(Write(dir).result, DemoWriteResult::Written);
  scratch.Write("demo/.velkor-demo-tree", "velkor demo tree\n0000000000000000\n");
  fs::remove(dir / "CD_Files/DATA/PALD-0.DAT");
  scratch.Write("demo/GLOAMRE/SAVE/SAVE1.GAM", "a saved game");
  EXPECT_EQ(Write(dir).result, DemoWriteResult::Written);
  EXPECT_EQ(FilesUnder(dir).count("CD_Files/DATA/PALD-0.DAT"), 1u);
  EXPECT_EQ(ReadFileBytes(dir / "GLOAMRE/SAVE/SAVE1.GAM"), "a saved game");
  EXPECT_EQ(ReadFileBytes(dir / kDemoMarkerName),
            std::string("velkor demo tree\n") + kPinnedDemoTreeHash + "\n");
}

// What the player set in config.json (the configurator, or by hand) and in the game's options
// file (the in-game options) stays over every later write, whether the tree was up to date,
// outdated or damaged; a missing one is written again with the tree's own values.
TEST_F(DemoTreeTest, APlayersConfigJsonAndOptionsFileStayOverEveryRewrite) {
  constexpr const char* kOptions = "GLOAMRE/CONFIG.DAT";
  const std::string playersConfig = "{\"settings\": [], \"maxGameFps\": 60}";
  const std::string playersOptions = "the player's options";
  struct Case {
    const char* name;
    void (*change)(const TempDir& scratch);  // the tree lies in its folder "demo"
    DemoWriteResult result;
  };
  const Case cases[] = {
      {"up to date", [](const TempDir&) {}, DemoWriteResult::UpToDate},
      {"outdated",
       [](const TempDir& scratch) {
         scratch.Write("demo/.velkor-demo-tree", "velkor demo tree\n0000000000000000\n");
       },
       DemoWriteResult::Written},
      {"a data file lost",
       [](const TempDir& scratch) { fs::remove(scratch.path() / "demo/CD_Files/DATA/PALD-0.DAT"); },
       DemoWriteResult::Written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const fs::path dir = scratch.path() / "demo";
    ASSERT_EQ(Write(dir).result, DemoWriteResult::Written);
    scratch.Write("demo/config.json", playersConfig);
    scratch.Write(std::string("demo/") + kOptions, playersOptions);
    c.change(scratch);
    EXPECT_EQ(Write(dir).result, c.result);
    EXPECT_EQ(ReadFileBytes(dir / "config.json"), playersConfig);
    EXPECT_EQ(ReadFileBytes(dir / kOptions), playersOptions);
    EXPECT_TRUE(fs::exists(dir / "CD_Files/DATA/PALD-0.DAT"));
    // Gone, each is written anew.
    fs::remove(dir / "config.json");
    fs::remove(dir / kOptions);
    EXPECT_EQ(Write(dir).result, DemoWriteResult::Written);
    EXPECT_EQ(ReadFileBytes(dir / "config.json"), DemoConfigJson(dir));
    EXPECT_EQ(ReadFileBytes(dir / kOptions), Read(kOptions));
  }
}

TEST_F(DemoTreeTest, AFolderThatIsNoDemoTreeIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const Case cases[] = {
      {"unrelated files", {{"notes.txt", "mine"}, {"photos/cat.jpg", "meow"}}},
      {"a real game folder", {{"GLOAMRE/CDATA/TMAPS0-0.DAT", "real data"}, {"config.json", "{}"}}},
      {"a marker of something else",
       {{".velkor-demo-tree", "not ours"}, {"CD_Files/DATA/PALD-0.DAT", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    for (const auto& [path, bytes] : c.files) {
      scratch.Write("dir/" + path, bytes);
    }
    const auto before = FilesUnder(scratch.path());
    const DemoWriteReport report = Write(scratch.path() / "dir");
    EXPECT_EQ(report.result, DemoWriteResult::Refused);
    EXPECT_NE(report.message.find("nothing written"), std::string::npos) << report.message;
    EXPECT_EQ(FilesUnder(scratch.path()), before);
  }
}

TEST_F(DemoTreeTest, ALinkInsideTheTreeIsRefusedSoNothingIsWrittenOutsideIt) {
  TempDir scratch;
  TempDir outside;
  const fs::path dir = scratch.path() / "demo";
  ASSERT_EQ(Write(dir).result, DemoWriteResult::Written);
  scratch.Write("demo/.velkor-demo-tree", "velkor demo tree\nold\n");
  fs::remove_all(dir / "CD_Files");
  fs::create_directory_symlink(outside.path(), dir / "CD_Files");
  EXPECT_EQ(Write(dir).result, DemoWriteResult::Refused);
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(DemoTreeTest, TheStartUpRunsThroughWithoutAWarning) {
  ScopedLogCapture capture;
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_TRUE(capture.sink().Contains("Original Game Data Found!"));
  EXPECT_TRUE(capture.sink().Contains("Exited Game"));
  std::vector<std::string> warnings = capture.sink().LinesAtOrAbove(spdlog::level::warn);
  // The headless harness set up the logger before GameMain did; a real process never says so.
  std::erase(warnings, "Logging already Initialized");
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_EQ(StartupDone, 1);
  EXPECT_EQ(ResolvedCdFolder, (Tree() / "CD_Files").string());
}

// The start-up's title lines, which the text screen shows in 40 columns before anything else
// (and the log repeats with --text_output_to_console), each fit a row of it whole.
TEST_F(DemoTreeTest, TheStartUpsTitleLinesFitTheTextScreensColumns) {
  constexpr std::size_t kTextScreenColumns = 640 / 16;
  ScopedLogCapture capture;
  ScopedEnv home("HOME", dir_->str().c_str());
  ASSERT_EQ(game_.Run({"--config_file_path", (Tree() / "config.json").string(), "skipscreens",
                       "--text_output_to_console", "level", "1"}),
            0);
  const std::vector<std::string> lines = capture.sink().Lines();
  const auto first = std::ranges::find(lines, "Original Game Data Found!");
  const auto last = std::ranges::find_if(lines, [](const std::string& line) {
    return line.starts_with("Init:Begin of creating dirs");
  });
  ASSERT_NE(first, lines.end());
  ASSERT_NE(last, lines.end());
  std::string screen;
  for (auto line = first + 1; line != last; ++line) {
    screen += *line;
  }
  EXPECT_NE(screen.find("native port"), std::string::npos) << screen;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    EXPECT_LE(row.size(), kTextScreenColumns) << row;
  }
}

// The films' frames are paced by the frame clock: a millisecond passes at every look, so that
// they play in a moment while the sound runs in real time.
std::atomic<int64_t> gFilmClock{0};
int64_t MillisecondPerLook() { return gFilmClock += 10000; }

// Whether a SAMPLE was started for `sound` since the last bank change (loading a bank clears
// every SAMPLE's sound number).
bool SampleStartedFor(int16_t sound) {
  const std::lock_guard lock(SoundLock());
  return std::ranges::any_of(GameSamples, [&](const SAMPLE* sample) {
    return sample != nullptr && sample->soundNumber == sound;
  });
}

TEST_F(DemoTreeTest, TheIntroAndACutScenePlayTheSamplesOfTheirOwnBanks) {
  // The bank loaded and the sound of every sample the films' scripts start.
  std::set<std::pair<int, int>> started, silent;
  MovieSoundCalls sound = PlatformMovieSound();
  sound.playSample = [&, play = sound.playSample](uint16_t key, int16_t number, int16_t volume,
                                                  int16_t pan, uint16_t rate, int8_t loops,
                                                  uint8_t mode) {
    play(key, number, volume, pan, rate, loops, mode);
    (SampleStartedFor(number) ? started : silent).insert({FrontEndData.soundBank, number});
  };
  ScopedMovieSound recorder(std::move(sound));
  SetFrameClock(&MillisecondPerLook);
  const uint8_t firstVisit = MainMenuFirstVisit;
  // The front end of the first start (the logo and both intro films), then the cut scene after
  // a won level 4; then the player quits.
  ScopedLifecycleCalls frontEnd({.menusAndIntros = [](bool) {
    IntroScreen(0);
    MainMenuFirstVisit = 0;
    CurrentLevelNumber = 4;
    PlayerRecord& local = LocalPlayerRecord();
    local.dw_w_b_0_2BDE_11230.byte[2] = 0x02;
    PlayLevelCutScene();
    local.dw_w_b_0_2BDE_11230.byte[2] = 0;
    local.byte_0x004_2BE0_11234 = 1;
  }});
  uint32_t menuNow = 0;  // a second at every look: the logo's 21 s pass in a few frames
  ScopedHook<uint32_t()> menuTime(MenuHooks.menuTime, [&] { return menuNow += 100; });
  ScopedLogCapture capture;
  ScopedEnv home("HOME", dir_->str().c_str());
  const int code = game_.Run({"--config_file_path", (Tree() / "config.json").string()});
  SetFrameClock(nullptr);
  MainMenuFirstVisit = firstVisit;
  CutScenes[0].seen = 0;
  ASSERT_EQ(code, 0);

  // The films reach these records of their scripts: the intro's sample at frame 5 and the
  // second intro's two from bank 4, the cut scene's first two sounds from bank 5.
  EXPECT_EQ(started, (std::set<std::pair<int, int>>{{4, 3}, {4, 18}, {4, 19}, {5, 1}, {5, 2}}));
  EXPECT_EQ(silent, (std::set<std::pair<int, int>>{}));
  std::vector<std::string> notLoaded;
  std::ranges::copy_if(
      capture.sink().Lines(), std::back_inserter(notLoaded),
      [](const std::string& line) { return line.find("not loaded") != line.npos; });
  EXPECT_EQ(notLoaded, std::vector<std::string>{});
}

TEST_F(DemoTreeTest, TheRunCommandsLevelFliesTheLocalWizardAndRaisesTheComputersCastle) {
  // The level's creature draws the computers near the start, where later they find the local
  // wizard idle and bring it down.
  constexpr int kTurns = 600, kIdleTurns = 300;
  int localState = -1;
  int castleLevel = -1;
  int balloons = 0;
  ScriptedTurns turns({{kTurns, {kQuitCommand}}}, [&](int turn) {
    if (turn == kIdleTurns) {
      localState = ThingAt(D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240).byte_0x45_69;
    }
    if (turn != kTurns - 1) {
      return;
    }
    const WizardRecord& computer = D41A0_0.array_0x2BDE[1].dword_0x3E6_2BE4_12228;
    const Thing& castle = ThingAt(computer.CastleEntityIndex_0x3A_58);
    if (computer.CastleEntityIndex_0x3A_58 != 0 && castle.subtype_0x40_64 == 2) {
      castleLevel = static_cast<int>(castle.dword_0x10_16);
    }
    for (uint16_t slot : {computer.array_0x3C_60[0], computer.array_0x3C_60[1]}) {
      balloons +=
          slot != 0 && ThingAt(slot).type_0x3F_63 == 3 && ThingAt(slot).subtype_0x40_64 == 3;
    }
  });
  ScopedEnv home("HOME", dir_->str().c_str());
  ASSERT_EQ(game_.Run({"--config_file_path", (Tree() / "config.json").string(), "skipscreens",
                       "--set_level", std::to_string(kRunCommandLevel)}),
            0);
  EXPECT_GE(turns.Turns(), kTurns);
  EXPECT_EQ(localState, 0) << "the local wizard flies";
  EXPECT_GE(castleLevel, 1) << "the computer's starting castle stands";
  EXPECT_GE(balloons, 1) << "and sends a balloon";
}

TEST_F(DemoTreeTest, TheStartUpLoadsTheDemoFilesIntoTheResourceBuffers) {
  ASSERT_EQ(RunStartup(), 0);
  const Bytes palette = DemoPalette(DemoLight::Day);
  ASSERT_GE(ResourceBufferCapacity(DayPalette), palette.size());
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), DayPalette));
  const Bytes blocks = DemoBlockSheet(32, DemoBlockStyle::Day);
  // The start-up palette gave the sheet the rasteriser's readable tail and pointed the tiles
  // into it.
  EXPECT_EQ(ResourceBufferCapacity(BlockTextures), blocks.size() + kTextureReadableTail);
  EXPECT_TRUE(std::equal(blocks.begin() + 1, blocks.end(),
                         BlockTextures + 1));  // byte 0 is cleared at shutdown
  EXPECT_EQ(TexturePointers[9], BlockTextures + 32 + 256 * 32);
  const Bytes colours = DemoColourMap(DemoLight::Day);
  ASSERT_GE(ResourceBufferCapacity(ColourData), kColourMapEntries);
  EXPECT_TRUE(std::equal(colours.begin(), colours.end(), ColourData));
  const std::string designs = Read("CD_Files/DATA/BLDGPRM.DAT");
  ASSERT_EQ(designs.size(), sizeof BuildingParameterTable);
  EXPECT_TRUE(std::equal(designs.begin(), designs.end(), BuildingParameterTable,
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_EQ(BuildingParameterTable[4 * 2 + 2], 0x03);  // design 2: a house builders put up
  const Bytes tab = Unpacked(Read("CD_Files/DATA/FONT0.TAB"));
  EXPECT_EQ(Font0IndexEnd - Font0Index, static_cast<std::ptrdiff_t>(tab.size()));
  // The ring table: ring 0 is the centre alone, ring r the cells r <= distance < r + 1.
  EXPECT_EQ(RingOffsetTable[0].count, 1);
  EXPECT_EQ(RingOffsetTable[1].count, 8);
  for (int ring = 0; ring < kRingCount; ++ring) {
    for (int i = 0; i < RingOffsetTable[ring].count; ++i) {
      const RingOffsetEntry& e = RingOffsetTable[ring].first[i];
      EXPECT_EQ(CircularRing(e.dx, e.dy), ring);
    }
  }
}

TEST_F(DemoTreeTest, TheTitlesShowTheirPicturesInTheirPalettes) {
  ASSERT_EQ(RunStartup(), 0);
  const bool harness = UnderHarness;
  UnderHarness = true;  // no window for the fades
  const auto pointerVisible = PointerVisible;
  PointerVisible = 0;  // the start-up's pointer image would stand over the picture
  for (bool secondHalf : {false, true}) {
    SCOPED_TRACE(secondHalf);
    const TitlePictureFiles title = DemoTitlePicture(secondHalf);
    ScreenMode = 1;
    ShowTitleScreen(secondHalf);
    EXPECT_TRUE(std::equal(title.picture.begin(), title.picture.end(), ScreenBuffer));
    EXPECT_TRUE(std::equal(title.palette.begin(), title.palette.end(), GamePalette));
    EXPECT_EQ(title.palette, DemoPalette(secondHalf ? DemoLight::Night : DemoLight::Day));
  }
  // Shown, the pointer is drawn over the picture.
  PointerVisible = 1;
  ShowTitleScreen(false);
  const TitlePictureFiles title = DemoTitlePicture(false);
  EXPECT_FALSE(std::equal(title.picture.begin(), title.picture.end(), ScreenBuffer));
  PointerVisible = pointerVisible;
  UnderHarness = harness;
}

TEST_F(DemoTreeTest, EveryLevelLoadsWithItsTexturesAndGivesAVariedMap) {
  ASSERT_EQ(RunStartup(), 0);
  std::vector<double> waterShares;
  int16_t number = 0;
  for (const DemoLevel& level : DemoLevels()) {
    SCOPED_TRACE(level.name);
    LevelRecord& record = D41A0_0.str_2FECE;
    ASSERT_TRUE(LevelDecompress_533B0(number, record, ""));
    EXPECT_EQ(record.levelID_2FED0, number);
    EXPECT_EQ(record.MapType, level.mapType);
    EXPECT_EQ(CaveLevel, level.mapType == 2 ? 1 : 0);

    LoadLevelBlockTextures(record.MapType);
    const DemoBlockStyle style = level.mapType == 2   ? DemoBlockStyle::Cave
                                 : level.mapType == 0 ? DemoBlockStyle::Day
                                 : (level.flags & 2)  ? DemoBlockStyle::Frost
                                                      : DemoBlockStyle::Night;
    const Bytes blocks = DemoBlockSheet(32, style);
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), BlockTextures));
    const Bytes tmapTab =
        Unpacked(Read("CD_Files/DATA/TMAPS" + std::to_string(level.mapType) + "-0.TAB"));
    EXPECT_TRUE(std::equal(tmapTab.begin(), tmapTab.end(), TmapTab));
    if (level.mapType != 2) {
      const Bytes sky = level.mapType == 0 ? DemoDaySky() : DemoNightSky();
      EXPECT_TRUE(std::equal(sky.begin(), sky.end(), ProcessBuffers.largeScratch));
    }
    LoadLevelTables(record.MapType);
    const Bytes table = DemoColourTable(level.mapType == 0   ? DemoLight::Day
                                        : level.mapType == 1 ? DemoLight::Night
                                                             : DemoLight::Cave);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), ColourLookupBlock));

    GenerateMap(record, CaveLevel != 0);
    std::set<int> kinds;
    int water = 0;
    for (int cell = 0; cell < kMapCells; ++cell) {
      kinds.insert(MapTerrainPlane[cell] & 7);
      water += (MapTerrainPlane[cell] & 7) == 0;
    }
    EXPECT_GE(kinds.size(), 4u);
    waterShares.push_back(static_cast<double>(water) / kMapCells);
    EXPECT_GT(waterShares.back(), 0.0);
    EXPECT_LT(waterShares.back(), 0.9);
    ++number;
  }
  EXPECT_GT(waterShares[4], waterShares[0]);  // the river delta holds the most water of the days
  EXPECT_GT(waterShares[4], waterShares[1]);
}

// FONT1 serves the 320 x 200 screen, which doubles its sizes: its glyphs are the small ones.
TEST_F(DemoTreeTest, FontsHoldTheGlyphsOfTheBitmapFonts) {
  struct Font {
    const char* stem;
    DemoGlyphs glyphs;
    int width, height;
  };
  for (const Font& font :
       {Font{"FONT0", DemoGlyphs::Regular, kDemoGlyphWidth, kDemoGlyphHeight},
        Font{"FONT1", DemoGlyphs::Small, kDemoSmallGlyphWidth, kDemoSmallGlyphHeight},
        Font{"HFONT3", DemoGlyphs::Regular, kDemoGlyphWidth, kDemoGlyphHeight}}) {
    SCOPED_TRACE(font.stem);
    const Bytes dat = Unpacked(Read(std::string("CD_Files/DATA/") + font.stem + ".DAT"));
    const Bytes tab = Unpacked(Read(std::string("CD_Files/DATA/") + font.stem + ".TAB"));
    ASSERT_EQ(tab.size(), 257u * 6);
    for (unsigned char c : {'A', 'g', '0', '?'}) {
      const SpriteImage glyph = DecodeSprite(dat, tab, c + 1);
      // The glyph, a column and a row of spacing, and a shadow's margin if it has one.
      EXPECT_LE(glyph.width, font.width + 2);
      EXPECT_LE(glyph.height, font.height + 2);
      for (int row = 0; row < font.height; ++row) {
        for (int column = 0; column < font.width; ++column) {
          const uint8_t pixel = glyph.at(column, row);
          EXPECT_EQ(pixel != 0 && pixel != DemoColour(DemoRamp::Grey, 1),
                    DemoGlyphDot(font.glyphs, c, column, row))
              << c << " " << row << " " << column;
        }
      }
    }
    // The space and "!" glyphs give the advance and the line height.
    EXPECT_GT(tab[6 * 33 + 4], 0);
    EXPECT_GT(tab[6 * 34 + 5], 0);
  }
}

TEST_F(DemoTreeTest, TheLanguageFileGivesReadableTextsAndTwoPictures) {
  const std::string savedCd = ResolvedCdFolder;
  const ConfigGlobalsRecord savedConfig = ConfigGlobals;
  const uint16_t savedMode = ScreenMode;
  ScreenMode = 8;
  ResolvedCdFolder = (Tree() / "CD_Files").string();
  ConfigGlobals.cdFolder = ResolvedCdFolder;
  LoadLanguageTexts(0);
  for (int n = 0; n < kGameTextCount; ++n) {
    EXPECT_EQ(std::string(GameText(n)), DemoText(n)) << n;
  }
  EXPECT_EQ(std::string(GameText(23)), "Highlands");  // the first level's title
  EXPECT_EQ(std::string(GameText(423)), "Load the saved game");
  std::vector<uint8_t> pictures(kLanguageTextOffset);
  uint8_t* tabStart = nullptr;
  uint8_t* tabEnd = nullptr;
  SpriteDescriptor descriptors[kLanguagePictures] = {};
  EXPECT_EQ(LoadLanguageFile(tabStart, tabEnd, pictures.data(), "L0.TXT", descriptors), 0);
  EXPECT_EQ(descriptors[0].width, 28);
  EXPECT_EQ(descriptors[1].width, 46);
  EXPECT_EQ(descriptors[1].height, 11);
  EXPECT_NE(descriptors[1].data, nullptr);
  ClearGameTexts();
  ResolvedCdFolder = savedCd;
  ConfigGlobals = savedConfig;
  ScreenMode = savedMode;
}

// Every text number the game shows has a line of its own in the demo's language: those the
// game's tables name (the help pages and tooltips, the option labels, the main menu's and
// the level map's captions and help lines, the films' subtitles, the spells and their
// levels, the level titles) and those its screens name one by one. An option's on and off
// labels differ.
TEST(DemoLanguageTest, EveryTextTheGameShowsHasALineOfItsOwn) {
  ScopedSpellTable spells;           // the built-in table, which the demo's spell file holds
  std::map<int, std::string> shown;  // number -> where
  const auto add = [&](int number, const std::string& where) {
    if (number > 0) {
      shown.emplace(number, where);
    }
  };
  for (std::size_t entry = 1; entry < HelpEntryTable.size() && HelpEntryTable[entry].kind != 0;
       ++entry) {
    add(HelpEntryTable[entry].text, "help entry " + std::to_string(entry));
  }
  for (int option = 1; option <= 17; ++option) {
    const OptionLabels labels = OptionLabelTexts(option);
    add(labels.on, "option " + std::to_string(option));
    add(labels.off, "option " + std::to_string(option));
    if (labels.on != labels.off) {
      EXPECT_NE(DemoText(labels.on), DemoText(labels.off)) << "option " << option;
    }
  }
  for (const MenuButton* button = MainMenuButtonList; button->x != 0; ++button) {
    add(button->panel.titleText, "main menu panel");
  }
  for (const MenuHelpLine* line = MainMenuHelpLines; line->text != 0; ++line) {
    add(line->text, "main menu help line");
  }
  for (const MenuHelpLine* line = LevelMapHelpLines; line->text != 0; ++line) {
    add(line->text, "level map help line");
  }
  std::vector<std::span<const MovieEvent>> films = {IntroFilmScript(), SecondIntroFilmScript()};
  for (const CutSceneRecord& cut : CutScenes) {
    films.push_back(cut.script);
  }
  for (const std::span<const MovieEvent> film : films) {
    for (const MovieEvent& event : film) {
      if (event.letter == 'U') {
        add(event.argument, "a film's subtitle");
      }
    }
  }
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    add(160 + kind, "spell name");
    for (int level = 0; level < 3; ++level) {
      add(SpellLevel(kind, level).nameText, "spell level name");
    }
  }
  for (int level = 0; level < 25; ++level) {
    add(23 + level, "level title");
  }
  // The texts the screens name one by one.
  const struct {
    std::vector<int> numbers;
    const char* where;
  } screens[] = {
      {{2, 423, 424, 429}, "the confirm dialog"},
      {{425, 378, 379}, "the message lines"},
      {{377, 384, 385, 386, 394}, "the level result panel"},
      {{414}, "an empty save slot"},
      {{444, 445, 446, 447, 448, 449, 450, 451, 452, 453}, "the key screen"},
      {{454, 455}, "the language screen"},
      {{456, 457, 458, 459, 460, 461, 462, 354, 355, 356}, "the control-mode panel"},
      {{464, 465}, "the level map's notes"},
      {{381, 382, 383, 365, 366, 390, 391, 392, 393, 400, 401, 402, 403, 469, 470},
       "an option key's message"},
      {{14, 353}, "the help's built pages"},
      {{159, 283, 374, 430, 431}, "the wizard's messages"},
      {{284, 285, 51, 101}, "the objective box of network and bonus levels"},
  };
  for (const auto& screen : screens) {
    for (const int number : screen.numbers) {
      add(number, screen.where);
    }
  }
  // A stand-in names its number after a word or two: "Text 12", "Option 44", "Help page 14".
  const std::regex standIn(R"(^[A-Z][a-z]*( [a-z]+)* [0-9]+$)");
  for (const auto& [number, where] : shown) {
    EXPECT_FALSE(std::regex_match(DemoText(number), standIn))
        << "text " << number << " (" << where << "): " << DemoText(number);
    EXPECT_FALSE(DemoText(number).empty()) << "text " << number << ", " << where;
  }
}

// Texts 283 (a player out of the match), 374 (a wizard fallen), 430 and 431 (in a match, a
// player met an objective, or all of them) go to the message line of the player they
// concern, which shows them after that player's name on every player's screen ("Vosk is out
// of the match" on the host's when a joiner leaves): they speak of that player, never to the
// reader.
TEST(DemoLanguageTest, APlayersOwnNewsIsSpokenOfByName) {
  for (const int text : {283, 374, 430, 431}) {
    const std::string line = "Vosk " + DemoText(text);
    EXPECT_TRUE(std::regex_search(line, std::regex("^Vosk (is|has) "))) << line;
    EXPECT_FALSE(std::regex_search(line, std::regex(R"(\b(you|your|yours)\b)", std::regex::icase)))
        << line;
  }
}

// The labels of the level result panel's rows and the message panel's tooltips name what they
// stand beside: the panel's rows are spells collected (text 386), hit accuracy (385),
// creatures killed (384) and mana collected (377); the tooltips are help entries 97 to 102,
// over the stored messages' buttons, the four recipient modes' buttons and the players'.
TEST(DemoLanguageTest, TheResultRowsAndTheMessagePanelsTooltipsNameWhatTheyStandBeside) {
  struct Case {
    int text;
    const char* beside;
    const char* says;     // what the words hold (any letter case)
    const char* saysNot;  // what they do not
  };
  const auto tooltip = [](int entry) { return int{HelpEntryTable[std::size_t(entry)].text}; };
  const Case cases[] = {
      {386, "the result's spells row", "spell", "mana|creature"},
      {385, "its hit accuracy row", "aim|hit|accura", "spell|mana|creature"},
      {384, "its creatures row", "creature", "spell|mana"},
      {377, "its mana row", "mana", "spell|creature"},
      {tooltip(97), "the stored messages' buttons", "message", "send|clear|close"},
      {tooltip(98), "the mode of the wizards in front", "wizards in front", "nearest"},
      {tooltip(99), "the mode of the nearest wizard in front", "nearest.*front", "everyone"},
      {tooltip(100), "the mode of everyone", "everyone", "front|choose"},
      {tooltip(101), "the mode of the chosen players", "players you choose", "front|everyone"},
      {tooltip(102), "the players' buttons", "choose the players", "front|everyone|message"},
  };
  for (const Case& c : cases) {
    const std::string words = DemoText(c.text);
    SCOPED_TRACE(testing::Message() << "text " << c.text << ", " << c.beside << ": " << words);
    EXPECT_TRUE(std::regex_search(words, std::regex(c.says, std::regex::icase)));
    EXPECT_FALSE(std::regex_search(words, std::regex(c.saysNot, std::regex::icase)));
  }
}

// The HUD's text box (the objective box at a level's start, the help) is framed by sprites
// 171 to 173 and says its level's objective texts: in every HUD set the frame's pieces join
// round lines of text (a corner as high as the top piece and as wide as the side piece, the
// side piece a line high), and every objective text of the demo levels is written, so the box
// shows neither numbered stand-in pictures nor "Text N".
TEST_F(DemoTreeTest, TheObjectiveBoxHasAJoiningFrameAndWrittenTexts) {
  constexpr int kLineHeight = 14;  // the box's line at 640 x 480
  for (const char* letter : {"D", "N", "C"}) {
    for (const auto& [set, size] : {std::pair{"MSPR", 16}, std::pair{"HSPR", 32}}) {
      const std::string stem = std::string("CD_Files/DATA/") + set + letter + "0-0";
      SCOPED_TRACE(stem);
      const Bytes tab = Unpacked(Read(stem + ".TAB"));
      ASSERT_GE(tab.size(), 6u * (kBoxEdgeSprite + 1));
      const auto sizeOf = [&](int sprite) {
        return std::pair{int{tab[6 * sprite + 4]}, int{tab[6 * sprite + 5]}};
      };
      const auto [cornerWidth, cornerHeight] = sizeOf(kBoxCornerSprite);
      const auto [sideWidth, sideHeight] = sizeOf(kBoxSideSprite);
      const auto [edgeWidth, edgeHeight] = sizeOf(kBoxEdgeSprite);
      EXPECT_EQ(cornerWidth, sideWidth);
      EXPECT_EQ(cornerHeight, edgeHeight);
      EXPECT_EQ(sideHeight, kLineHeight * size / 32);
      EXPECT_GT(edgeWidth, 0);
      EXPECT_LT(cornerWidth, size) << "a numbered icon, not a frame piece";
    }
  }
  const int16_t savedLevel = CurrentLevelNumber;
  const auto saved = std::make_unique<ObjectiveStatus[]>(kPlayerSlots);
  std::copy_n(D41A0_0.struct_0x3659C, kPlayerSlots, saved.get());
  const uint8_t savedFlags = GameModeFlags[1];
  const uint8_t savedLevelFlags = D41A0_0.byte_0x36E0B;
  const uint8_t savedRecordFlags = D41A0_0.str_2FECE.byte_0x2FED2;
  GameModeFlags[1] = 0;  // the campaign's texts, of a level not won yet with tasks from the first
  D41A0_0.byte_0x36E0B = 0;
  D41A0_0.str_2FECE.byte_0x2FED2 = 0;
  constexpr int kTasks = 8;  // a level's objectives
  for (int16_t level = 0; level < static_cast<int16_t>(DemoLevels().size()); ++level) {
    CurrentLevelNumber = level;
    for (int task = 0; task <= kTasks; ++task) {
      auto& status = D41A0_0.struct_0x3659C[D41A0_0.LevelIndex_0xc].substr_3659C;
      status.ObjectiveText_1 = static_cast<uint8_t>(task % kTasks);
      status.IsLevelEnd_0 = task == kTasks ? 1 : 0;
      const int text = ObjectiveBoxTextNumber();
      EXPECT_FALSE(DemoText(text).starts_with("Text "))
          << "level " << level << " task " << task << ": text " << text;
    }
  }
  CurrentLevelNumber = savedLevel;
  std::copy_n(saved.get(), kPlayerSlots, D41A0_0.struct_0x3659C);
  GameModeFlags[1] = savedFlags;
  D41A0_0.byte_0x36E0B = savedLevelFlags;
  D41A0_0.str_2FECE.byte_0x2FED2 = savedRecordFlags;
}

// The pause menu's rows (save, load, sound, music, options) and the confirm dialog's yes and
// no are lettered in white in every HUD set, where they were blank boxes.
TEST_F(DemoTreeTest, ThePauseMenuAndTheConfirmDialogButtonsAreLettered) {
  for (const char* set : {"MSPRD0-0", "HSPRD0-0", "HSPRN0-0", "HSPRC0-0"}) {
    const std::string stem = std::string("CD_Files/DATA/") + set;
    const Bytes dat = Unpacked(Read(stem + ".DAT"));
    const Bytes tab = Unpacked(Read(stem + ".TAB"));
    for (const int button : {174, 175, 176, 177, 178, 257, 258}) {
      SCOPED_TRACE(testing::Message() << set << " sprite " << button);
      const SpriteImage sprite = DecodeSprite(dat, tab, button);
      EXPECT_GE(std::ranges::count(sprite.pixels, kDemoWhite), 10) << "a word on the button";
    }
  }
}

// The in-level message panel's buttons carry pictures in every HUD set it may draw from (each
// map type's, at 320 x 200 and at 640 x 480), where they were numbered squares and the set
// ended before the cancel and clear buttons: every sprite the panel draws is there, is the
// picture the demo's writer draws of what it does (not a numbered box, nor a plain one of its
// size), and fits the area the panel takes its clicks in (in the 640 x 480 units of its
// layout); a button's chosen face differs from its other one, and the recipient modes'
// pictures and the players' badges differ from one another.
TEST_F(DemoTreeTest, TheMessagePanelsButtonsArePicturesThatFitTheirAreas) {
  struct Piece {
    const char* what;
    std::vector<int> sprites;
    int width, height;  // at most
  };
  const Piece pieces[] = {
      // Four columns 16 apart and two rows 20 apart, the clicks taken up to 66 down and across.
      {"a stored message's button, chosen or not", {155, 158}, 14, 18},
      {"a recipient mode's button, chosen or not", {156, 159}, 68, 28},
      {"a recipient mode's picture, 2 inside its button", {154, 153, 152, 151}, 66, 26},
      {"a player's button, chosen or not", {157, 160}, 32, 22},
      {"a player's badge, 2 inside the button", {74, 75, 76, 77, 78, 79, 80, 81}, 30, 20},
      {"send, cancel and clear", {259, 260, 261}, 56, 18},
  };
  for (const char* letter : {"D", "N", "C"}) {
    for (const auto& [set, size] : {std::pair{"MSPR", 16}, std::pair{"HSPR", 32}}) {
      const std::string stem = std::string("CD_Files/DATA/") + set + letter + "0-0";
      const Bytes dat = Unpacked(Read(stem + ".DAT"));
      const Bytes tab = Unpacked(Read(stem + ".TAB"));
      ASSERT_GE(tab.size(), 6u * kDemoHudSprites) << stem;
      const int units = 32 / size;  // layout units a pixel
      for (const Piece& piece : pieces) {
        SCOPED_TRACE(testing::Message() << stem << ": " << piece.what);
        std::vector<SpriteImage> pictures;
        for (const int sprite : piece.sprites) {
          const SpriteImage picture = DecodeSprite(dat, tab, sprite);
          EXPECT_GT(picture.width * picture.height, 0) << sprite;
          EXPECT_LE(picture.width * units, piece.width) << sprite;
          EXPECT_LE(picture.height * units, piece.height) << sprite;
          EXPECT_FALSE(picture.width == size && picture.height == size)
              << sprite << " is a numbered square";
          const std::optional<SpriteImage> drawn = DemoMessagePanelPicture(sprite, size);
          EXPECT_TRUE(drawn.has_value()) << sprite << " has no picture";
          EXPECT_TRUE(drawn && picture.width == drawn->width && picture.height == drawn->height &&
                      picture.pixels == drawn->pixels)
              << sprite << " is not the picture of what it does";
          pictures.push_back(picture);
        }
        for (std::size_t a = 0; a < pictures.size(); ++a) {
          for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            EXPECT_NE(pictures[a].pixels, pictures[b].pixels)
                << piece.sprites[a] << " and " << piece.sprites[b] << " look alike";
          }
        }
      }
    }
  }
}

// The frame puts a pointer image's top-left pixel on the pointer and takes every click and
// every steering offset there: the flight pointer and the menu arrows aim with that pixel,
// the point of the picture's body.
TEST_F(DemoTreeTest, ThePointersAimWithTheirTopLeftPixel) {
  const Bytes dat = Unpacked(Read("CD_Files/DATA/POINTERS.DAT"));
  const Bytes tab = Unpacked(Read("CD_Files/DATA/POINTERS.TAB"));
  for (int sprite = 0; sprite <= 4; ++sprite) {
    SCOPED_TRACE(sprite == 0 ? "the flight pointer" : "a menu arrow");
    const SpriteImage picture = DecodeSprite(dat, tab, sprite);
    const PointerAim aim = AimOf(picture);
    EXPECT_EQ(aim.x, 0);
    EXPECT_EQ(aim.y, 0);
    EXPECT_EQ(picture.at(0, 0), picture.at(2, 2)) << "the point is of the body, not its edge";
  }
}

TEST_F(DemoTreeTest, TmapsUnpackToImagesThatFitTheirCacheBlocks) {
  for (int set = 0; set < 3; ++set) {
    const std::string stem = "CD_Files/DATA/TMAPS" + std::to_string(set) + "-0";
    const std::string dat = Read(stem + ".DAT");
    const Bytes tab = Unpacked(Read(stem + ".TAB"));
    ASSERT_EQ(tab.size(), 505u * 10);
    auto u32 = [&](std::size_t at) {
      return tab[at] | tab[at + 1] << 8 | tab[at + 2] << 16 | uint32_t{tab[at + 3]} << 24;
    };
    for (int n = 0; n < 504; ++n) {
      const uint32_t size = u32(10 * n), offset = u32(10 * n + 4), next = u32(10 * (n + 1) + 4);
      ASSERT_LE(next - offset, (size + 13) & ~3u) << n;  // read packed into the tmap's block
      const Bytes tmap = Unpacked(dat.substr(offset, next - offset));
      ASSERT_EQ(tmap.size(), size) << n;
      const int width = tmap[2] | tmap[3] << 8, height = tmap[4] | tmap[5] << 8;
      EXPECT_EQ(tmap[1], 0) << "sprite kind 0: one image";
      EXPECT_GT(width, 0);
      EXPECT_GT(height, 0);
      // One tree sways and the lurker lunges: their frames follow their pixels, count byte
      // and 5 more bytes.
      const int frames = n == 75 ? 4 : n == 311 ? 8 : 0;
      const bool animated = frames > 0;
      EXPECT_EQ(tmap[0], animated ? 1 : 0) << n;
      EXPECT_EQ(tmap[6 + width * height], frames) << n;
      if (animated) {
        EXPECT_GT(size, 6u + width * height + 6);
      } else {
        EXPECT_EQ(size, 6u + width * height + 6);
      }
      EXPECT_GT(std::count_if(tmap.begin() + 6, tmap.begin() + 6 + width * height,
                              [](uint8_t p) { return p != 0; }),
                width * height / 4)
          << n << ": a silhouette, not an empty frame";
    }
  }
}

// Every thing kind the game makes, made as the game makes it, shows a picture of that kind: the
// trees, stones, barrels and vases, the wizard, its castle and balloon, the orbs, the lying
// spells, every creature kind the game can make (each its own, but that the two arrow
// shooters, kinds 4 and 15, share the game's sprite records), the missiles and the effects a
// level shows. No tmap is a shape of another kind's, as tmaps picked by their number were.
TEST_F(DemoTreeTest, EveryThingKindTheGameMakesShowsAPictureOfItsKind) {
  using P = DemoPicture;
  constexpr uint8_t kOpenTile = 1;       // a tile every walker may stand on
  constexpr uint8_t kGuardianLevel = 2;  // the level flag that lets the guardian be made
  struct Case {
    const char* name;
    unsigned thingClass, index;
    bool cave;
    std::vector<DemoTmapPicture> pictures;  // any of them (some kinds choose one at random)
  };
  std::vector<Case> cases = {
      {"tree", 2, 0, false, {{P::Conifer}, {P::BroadTree}}},
      {"standing stone", 2, 1, false, {{P::StandingStone}}},
      {"stone circle", 2, 2, false, {{P::StoneCircle}}},
      {"obelisk", 2, 3, false, {{P::Obelisk}}},
      {"cave rock", 2, 6, true, {{P::CaveRock}}},
      {"barrel", 2, 7, false, {{P::Barrel}}},
      {"vase", 2, 8, false, {{P::Vase}}},
      {"wizard", 3, 0, false, {{P::Wizard, 0}}},
      {"computer wizard", 3, 1, false, {{P::Wizard, 0}}},
      {"castle", 3, 2, false, {{P::Castle, 0}}},
      {"balloon", 3, 3, false, {{P::Balloon, 0}}},
      {"small orb", 10, 39, false, {{P::Orb, kDemoUnownedOrb}}},
      {"large orb", 10, 58, false, {{P::Orb, kDemoUnownedOrb}}},
      {"guarded orb", 10, 57, false, {{P::Orb, kDemoUnownedOrb}}},
      {"lying spell", 15, 3, false, {{P::LyingSpell}}},
      {"explosion", 10, 0, false, {{P::Explosion}}},
      {"flash", 10, 1, false, {{P::Flash}}},
      {"burst", 10, 5, false, {{P::GroundBurst}}},
      {"flames", 10, 6, false, {{P::Flames}}},
      {"smoke", 10, 13, false, {{P::Smoke}}},
      {"dust", 10, 14, false, {{P::Smoke}}},
      {"whirlwind", 10, 22, false, {{P::Whirlwind}}},
      {"banner", 10, 40, false, {{P::Banner}}},
      {"ring of bursts", 10, 72, false, {{P::GroundBurst}}},
      {"gateway", 14, 5, false, {{P::Gateway}}},
  };
  for (unsigned missile = 0; missile <= 30; ++missile) {
    cases.push_back({"missile", 9, missile, false, {}});
  }
  // Kinds 5-8 and 11 have no creation routine; kind 22 carries others and shows none itself.
  for (unsigned kind = 0; kind <= 28; ++kind) {
    if ((kind < 5 || kind > 8) && kind != 11 && kind != 22) {
      cases.push_back(
          {"creature", 5, kind, kind == 24, {{P::Creature, kind == 15 ? 4 : int(kind)}}});
    }
  }
  // A skeleton is made rising out of the ground: a burst of earth, then its own picture.
  std::ranges::find_if(cases, [](const Case& c) {
    return c.thingClass == 5 && c.index == 9;
  })->pictures = {{P::GroundBurst}};
  std::set<int> creatureTmaps;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << ": class " << c.thingClass << " index " << c.index);
    ThingWorld world(c.cave ? LevelKind::Cave : LevelKind::Day);
    ScopedSpellTable spells;
    world.FillTerrain(10, 2, kOpenTile);
    D41A0_0.str_2FECE.byte_0x2FED2 |= kGuardianLevel;
    Axis3D at{128 * 256, 128 * 256, 3000};
    const Thing* thing = CreateFromCreationRow(c.thingClass, c.index, at);
    if (c.thingClass == 9 && thing == nullptr) {
      continue;  // the missile indexes that make nothing
    }
    ASSERT_NE(thing, nullptr);
    // Kind 27's head takes its picture in its first turns: the first of its level-start list.
    const uint16_t record =
        c.thingClass == 5 && c.index == 27 ? LevelEntrySprites(5, 27).front() : thing->word_0x5A_90;
    const uint16_t tmap = ThingSpriteTable[record].tmap;
    const DemoTmapPicture picture = DemoTmapPictureOf(tmap);
    if (c.thingClass == 9) {
      EXPECT_EQ(picture.picture, P::Missile) << "tmap " << tmap;
      continue;
    }
    EXPECT_TRUE(std::ranges::find(c.pictures, picture) != c.pictures.end())
        << "tmap " << tmap << " shows picture " << static_cast<int>(picture.picture) << " variant "
        << picture.variant;
    if (c.thingClass == 5 && c.index != 15 && c.index != 9) {
      creatureTmaps.insert(tmap);
    }
  }
  // Each creature kind's picture is a tmap of its own, and no two of them have alike pixels.
  EXPECT_EQ(creatureTmaps.size(), 21u);
  const Bytes tab = Unpacked(Read("CD_Files/DATA/TMAPS0-0.TAB"));
  const std::string dat = Read("CD_Files/DATA/TMAPS0-0.DAT");
  const auto u32 = [&](std::size_t at) {
    return tab[at] | tab[at + 1] << 8 | tab[at + 2] << 16 | uint32_t{tab[at + 3]} << 24;
  };
  std::set<Bytes> images;
  for (const int tmap : creatureTmaps) {
    const uint32_t offset = u32(10 * tmap + 4), next = u32(10 * (tmap + 1) + 4);
    images.insert(Unpacked(dat.substr(offset, next - offset)));
  }
  EXPECT_EQ(images.size(), creatureTmaps.size());
}

// The players' things take their player's colour: tmap by tmap, the wizards', castles',
// balloons' and owned orbs' pictures of the eight colours are eight pictures of that kind.
TEST(DemoThingPictures, ThePlayersThingsHaveAPictureForEachColour) {
  for (const DemoPicture kind :
       {DemoPicture::Wizard, DemoPicture::Castle, DemoPicture::Balloon, DemoPicture::Orb}) {
    std::set<int> colours;
    for (int tmap = 0; tmap < kDemoTmapCount; ++tmap) {
      const DemoTmapPicture picture = DemoTmapPictureOf(tmap);
      if (picture.picture == kind && picture.variant != kDemoUnownedOrb) {
        EXPECT_TRUE(colours.insert(picture.variant).second) << "colour " << picture.variant;
      }
    }
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7})) << static_cast<int>(kind);
  }
}

// The lobby's colours as its swatches show them (6-bit red, green and blue), by choice 0-7.
struct LobbyChoice {
  const char* name;
  std::array<int, 3> swatch;
};
constexpr LobbyChoice kLobbyChoices[kDemoLobbyColours] = {
    {"red", {63, 16, 16}},    {"blue", {16, 24, 63}},   {"green", {16, 56, 16}},
    {"yellow", {63, 58, 16}}, {"purple", {48, 16, 56}}, {"cyan", {16, 56, 56}},
    {"orange", {63, 36, 10}}, {"white", {60, 60, 60}},
};

// The lobby choice whose colour a colour (6-bit, any brightness) is: the swatch nearest to it
// in hue and saturation, brightness set aside.
int LobbyChoiceOf(const std::array<double, 3>& colour) {
  const auto unit = [](const auto& c) {
    const double length =
        std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
    return std::array<double, 3>{c[0] / length, c[1] / length, c[2] / length};
  };
  const std::array<double, 3> u = unit(colour);
  int best = -1;
  double bestCosine = -2;
  for (int choice = 0; choice < kDemoLobbyColours; ++choice) {
    const std::array<double, 3> s = unit(kLobbyChoices[choice].swatch);
    const double cosine = u[0] * s[0] + u[1] * s[1] + u[2] * s[2];
    if (cosine > bestCosine) {
      bestCosine = cosine;
      best = choice;
    }
  }
  return best;
}

// The colour of what a picture shows in its player's colour, under `palette`: the mean of its
// pixels that differ in the pictures of the same thing in the other colours (`kind`, all of
// one size).
std::array<double, 3> PlayersColourIn(const Bytes& picture, const std::vector<Bytes>& kind,
                                      const uint8_t* palette) {
  std::array<double, 3> sum{};
  int count = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (std::ranges::all_of(kind, [&](const Bytes& other) { return other.at(i) == picture[i]; })) {
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      sum[c] += palette[3 * picture[i] + c];
    }
    ++count;
  }
  EXPECT_GT(count, 0) << "no pixel shows the player's colour";
  for (double& channel : sum) {
    channel /= std::max(count, 1);
  }
  return sum;
}

// Every lobby choice, through the game's own reorder of the choices into its colours, shows the
// colour the lobby shows for it: the wizard, its castle, balloon and orbs, their marks on the
// map, and the name label's and the map dots' colours of the player colour table, in the light
// of every map type's palette. (The demo painted its pictures in the lobby's order, so all
// choices but red wore another colour; the host's white and a joiner's orange were two
// yellows.)
TEST_F(DemoTreeTest, EveryLobbyChoiceShowsTheLobbysColourInEveryLight) {
  constexpr int kSlot = 1;
  constexpr int kRed = 0, kOrange = 6;
  constexpr uint8_t kMultiplayer = 0x10;  // GameModeFlags[0]
  constexpr uint8_t kFrost = 0x02;        // the level record's byte_0x2FED2
  ASSERT_EQ(RunStartup(), 0);
  const uint8_t savedModeFlags = GameModeFlags[0];
  const bool savedHarness = UnderHarness;
  const uint8_t savedStage = LevelPaletteStage, savedEffect = PaletteEffect;
  std::array<uint8_t, 768> savedPalette{};
  std::copy_n(GamePalette, 768, savedPalette.begin());
  GameModeFlags[0] |= kMultiplayer;
  UnderHarness = true;  // no window for the fades
  WizardRecord& record = D41A0_0.array_0x2BDE[kSlot].dword_0x3E6_2BE4_12228;

  // The palette and the player colour table the level start gives each map type (the frost
  // set and the plain night for map type 1).
  struct Light {
    std::string name;
    uint8_t mapType;
    std::array<uint8_t, 768> palette;
    std::array<uint8_t, 24> table;
  };
  std::vector<Light> lights;
  for (int16_t number = 0; number < static_cast<int16_t>(DemoLevels().size()); ++number) {
    LevelRecord& level = D41A0_0.str_2FECE;
    ASSERT_TRUE(LevelDecompress_533B0(number, level, ""));
    for (const bool frost : {true, false}) {
      if (!frost && level.MapType != 1) {
        continue;
      }
      level.byte_0x2FED2 = frost ? level.byte_0x2FED2 : level.byte_0x2FED2 & ~kFrost;
      ResetLevelPaletteState();
      LevelPaletteStage = 2;
      UpdateLevelPalette();
      Light light{DemoLevels()[number].name + std::string(frost ? "" : ", plain night"),
                  level.MapType,
                  {},
                  {}};
      std::copy_n(LevelBasePalette, 768, light.palette.begin());
      std::copy_n(PlayerColourTable, 24, light.table.begin());
      lights.push_back(light);
    }
  }

  // What the game draws for each choice: the wizard it makes for the slot, the castle and the
  // balloon, which add the owner's colour to the picture they are made with, the orbs, the
  // map's marks and the row of the player colour table.
  struct Drawn {
    int tmaps[4];  // wizard, castle, balloon, orb
    int marks[2];  // the map's castle and balloon
    uint8_t row;
  };
  std::array<Drawn, kDemoLobbyColours> drawn{};
  {
    ThingWorld world;
    ScopedSpellTable spells;
    world.FillTerrain(10, 2, 1);
    D41A0_0.array_0x2362[kSlot] = {128 * 256, 128 * 256, 0};
    for (int choice = 0; choice < kDemoLobbyColours; ++choice) {
      record.byte_0x1C0_448 = static_cast<uint8_t>(choice);
      WizardRespawn(D41A0_0.array_0x2BDE[kSlot], &ThingAt(0));
      const Thing& wizard = ThingAt(D41A0_0.array_0x2BDE[kSlot].playerIndex_0x00a_2BE4_11240);
      ASSERT_EQ(wizard.type_0x3F_63, 3);
      const int colour = UiServices.playerColourIndex(kSlot);
      Axis3D at = wizard.array_0x4C_76;
      const Thing* castle = CreateFromCreationRow(3, 2, at);
      const Thing* balloon = CreateFromCreationRow(3, 3, at);
      ASSERT_TRUE(castle != nullptr && balloon != nullptr);
      const auto tmap = [](int animation) { return int{ThingSpriteTable[animation].tmap}; };
      drawn[choice] = {{tmap(wizard.word_0x5A_90), tmap(castle->word_0x5A_90 + colour),
                        tmap(balloon->word_0x5A_90 + colour), tmap(PlayerColourSpriteBase(kSlot))},
                       {58 + colour, 66 + colour},
                       PlayerColourRow(kSlot)};
      // Every size of the player's orbs is the same picture.
      for (int size = 1; size < 8; ++size) {
        EXPECT_EQ(tmap(PlayerColourSpriteBase(kSlot) + size), drawn[choice].tmaps[3]);
      }
    }
  }
  GameModeFlags[0] = savedModeFlags;
  UnderHarness = savedHarness;
  LevelPaletteStage = savedStage;
  PaletteEffect = savedEffect;
  std::copy_n(savedPalette.begin(), 768, GamePalette);

  static constexpr const char* kThings[4] = {"wizard", "castle", "balloon", "orb"};
  static constexpr const char* kMarks[2] = {"castle's mark", "balloon's mark"};
  for (const Light& light : lights) {
    SCOPED_TRACE(light.name);
    const std::string set = std::to_string(light.mapType);
    const std::string tmapDat = Read("CD_Files/DATA/TMAPS" + set + "-0.DAT");
    const Bytes tmapTab = Unpacked(Read("CD_Files/DATA/TMAPS" + set + "-0.TAB"));
    for (int thing = 0; thing < 4; ++thing) {
      std::vector<Bytes> kind;
      for (const Drawn& d : drawn) {
        const Bytes tmap = StoredTmap(tmapDat, tmapTab, d.tmaps[thing]);
        const int pixels = (tmap[2] | tmap[3] << 8) * (tmap[4] | tmap[5] << 8);
        kind.emplace_back(tmap.begin() + 6, tmap.begin() + 6 + pixels);
      }
      for (int choice = 0; choice < kDemoLobbyColours; ++choice) {
        EXPECT_EQ(LobbyChoiceOf(PlayersColourIn(kind[choice], kind, light.palette.data())), choice)
            << kLobbyChoices[choice].name << "'s " << kThings[thing] << ", tmap "
            << drawn[choice].tmaps[thing];
      }
    }
    // The HUD's sets of the map type, for the 320 x 200 screen and the high resolution.
    for (const char* size : {"MSPR", "HSPR"}) {
      const std::string hud = std::string("CD_Files/DATA/") + size + "DNC"[light.mapType] + "0-0";
      const Bytes hudDat = Unpacked(Read(hud + ".DAT"));
      const Bytes hudTab = Unpacked(Read(hud + ".TAB"));
      for (int mark = 0; mark < 2; ++mark) {
        std::vector<Bytes> kind;
        for (const Drawn& d : drawn) {
          kind.push_back(DecodeSprite(hudDat, hudTab, d.marks[mark]).pixels);
        }
        for (int choice = 0; choice < kDemoLobbyColours; ++choice) {
          EXPECT_EQ(LobbyChoiceOf(PlayersColourIn(kind[choice], kind, light.palette.data())),
                    choice)
              << kLobbyChoices[choice].name << "'s " << kMarks[mark] << " in " << hud;
        }
      }
    }
    for (int choice = 0; choice < kDemoLobbyColours; ++choice) {
      // The name label and the map's dots: the bright and the middle entry of the row. In the
      // cave the table gives red's middle the entry of orange's bright one, which is orange.
      for (int shade = 0; shade < 2; ++shade) {
        const uint8_t entry = light.table[drawn[choice].row * 3 + shade];
        if (light.mapType == 2 && choice == kRed && shade == 1) {
          EXPECT_EQ(entry, light.table[drawn[kOrange].row * 3]) << "orange's bright";
          continue;
        }
        const std::array<double, 3> colour = {double(light.palette[3 * entry]),
                                              double(light.palette[3 * entry + 1]),
                                              double(light.palette[3 * entry + 2])};
        EXPECT_EQ(LobbyChoiceOf(colour), choice)
            << kLobbyChoices[choice].name << "'s " << (shade == 0 ? "bright" : "middle")
            << " entry " << int{entry};
      }
    }
  }
}

TEST(SpriteSetWriterTest, RowsAreCodedAsSkipsAndLiteralsOfAtMostOneControlByte) {
  SpriteImage sprite(200, 3);
  std::fill(sprite.pixels.begin(), sprite.pixels.begin() + 200, 7);  // row 0: 200 pixels
  sprite.at(199, 1) = 9;  // row 1: 199 skipped, one pixel; row 2: all skipped
  const Bytes rows = SpriteSetWriter::Encode(ToBitmap(sprite));
  Bytes expected = {127};
  expected.insert(expected.end(), 127, 7);
  expected.push_back(73);
  expected.insert(expected.end(), 73, 7);
  expected.insert(expected.end(), {0, 0x80, static_cast<uint8_t>(-71), 1, 9, 0});
  expected.insert(expected.end(), {0x80, static_cast<uint8_t>(-72), 0});
  EXPECT_EQ(rows, expected);
  SpriteSetWriter set;
  set.AddBitmap(ToBitmap(SpriteImage(2, 2)));
  EXPECT_EQ(set.AddBitmap(ToBitmap(sprite)), 1);
  EXPECT_EQ(set.tab(), (Bytes{0, 0, 0, 0, 2, 2, 4, 0, 0, 0, 200, 3}));
}

TEST(DemoPaletteTest, TheColourMapAndTheMapTables) {
  for (DemoLight light : {DemoLight::Day, DemoLight::Night, DemoLight::Cave}) {
    const Bytes palette = DemoPalette(light);
    const Bytes map = DemoColourMap(light);
    ASSERT_EQ(map.size(), kColourMapEntries);
    auto channel = [&](int entry, int c) { return int{palette[3 * map[entry] + c]}; };
    EXPECT_EQ(map[0], 0);
    // Full green and blue are each strongest in their own channel (red's entry is the HUD's
    // text colour, below); white is the lightest.
    for (int c = 0; c < 3; ++c) {
      const int pure = 0xF00 >> (4 * c);
      if (pure != kDemoHudTextEntry) {
        EXPECT_GT(channel(pure, c), channel(pure, (c + 1) % 3)) << c;
      }
      EXPECT_GE(channel(0xFFF, c), channel(0x888, c)) << c;
    }
    const Bytes table = DemoColourTable(light);
    EXPECT_EQ(table[kCircleProfileOffset], 255);  // the middle row: the whole radius
    EXPECT_LT(table[kCircleProfileOffset + 255], 32);
    const auto profile = table.begin() + kCircleProfileOffset;
    EXPECT_TRUE(std::is_sorted(profile, profile + 256, std::greater<>()));  // narrower outwards
  }
}

// The objective box and the message lines write their texts in the colour map's entry 0xF00
// over the scene blended with colour 0: in every light the text is clearly lighter than the
// box over the lightest colour of the palette.
TEST(DemoPaletteTest, TheHudsTextColourReadsOnItsDarkenedBox) {
  for (DemoLight light : {DemoLight::Day, DemoLight::Night, DemoLight::Cave}) {
    SCOPED_TRACE(static_cast<int>(light));
    const Bytes palette = DemoPalette(light);
    const Bytes table = DemoColourTable(light);
    const auto luma = [&](int i) {
      return 3 * palette[3 * i] + 4 * palette[3 * i + 1] + 2 * palette[3 * i + 2];
    };
    const int text = DemoColourMap(light)[kDemoHudTextEntry];
    constexpr std::size_t kBlendRows = 64 * 256;
    int lightestBox = 0;
    for (int p = 1; p < 256; ++p) {
      lightestBox = std::max(lightestBox, luma(table[kBlendRows + p]));  // colour 0 over p
    }
    EXPECT_GT(luma(text) * 10, lightestBox * 13) << "text " << text;
  }
}

TEST(DemoPaletteTest, ShadeAndBlendRowsFollowThePalette) {
  for (DemoLight light : {DemoLight::Day, DemoLight::Night, DemoLight::Cave}) {
    const Bytes palette = DemoPalette(light);
    const Bytes table = DemoColourTable(light);
    ASSERT_EQ(table.size(), kColourTableBytes);
    auto rgb = [&](int i) { return Bytes{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}; };
    auto luma = [&](int i) {
      return 3 * palette[3 * i] + 4 * palette[3 * i + 1] + 2 * palette[3 * i + 2];
    };
    for (int p = 1; p < 256; ++p) {
      EXPECT_EQ(rgb(table[40 * 256 + p]), rgb(p)) << p;        // shade 40: the colour itself
      EXPECT_EQ(rgb(table[(64 + p) * 256 + p]), rgb(p)) << p;  // p over p
      EXPECT_NE(table[p], 0);                                  // colour 0 stays for transparency
      if (light == DemoLight::Day) {
        EXPECT_EQ(rgb(table[p]), rgb(kDemoHazeColour)) << p;  // far away, the day's haze
      } else {
        EXPECT_LE(luma(table[20 * 256 + p]), luma(p) + 3)
            << p;  // in the dark a lower shade is no brighter
      }
    }
  }
  // By day no two colours are alike.
  const Bytes day = DemoPalette(DemoLight::Day);
  std::set<Bytes> colours;
  for (int i = 0; i < 256; ++i) {
    colours.insert({day[3 * i], day[3 * i + 1], day[3 * i + 2]});
  }
  EXPECT_EQ(colours.size(), 256u);
}

}  // namespace
