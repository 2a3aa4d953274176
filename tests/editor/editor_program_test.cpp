// velkor-editor started as a user starts it, in a working folder and with a HOME of the test's
// own: its options, log file and exit codes, where it finds config.json, and each way its start
// can fail before a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "-l --log_level: (Optional) Logging Level E.g. Debug, Trace or Info.  Defaults to Info ";
constexpr const char* kSmallDisplay = "Display 0 is 1024x768, smaller than the editor's 1100x800";

// Where config.json is and what the installation it names holds.
enum class Setup {
  NoConfig,
  NoGameFolder,
  NoCdFolder,
  DemoTree,           // the demo installation, its config.json in $HOME/velkor
  DemoTreeElsewhere,  // ... its config.json only where the demo tree is ({demo})
  LevelsMissing,      // a copy of the demo installation without LEVELS.DAT
  LevelsEmpty,        // ... with an empty one
  LevelsDamaged,      // ... with one cut short
};

// Arguments and logged texts may name the test's places: {home}, {bin} (the editor's folder)
// and {demo} (the demo installation).
struct Case {
  const char* name;
  std::vector<std::string> args;
  Setup setup;
  int exitCode;
  // The log's texts that must appear, in this order, and those that must not.
  std::vector<std::string> logged;
  std::vector<std::string> notLogged;
  bool usage = false;
  bool windowTried = false;  // the kit was asked for a window (and refused the dummy display)
};

struct EditorRun {
  int exitCode = -1;
  std::string output;  // standard output and error
  std::optional<std::string> log;
};

// A config.json whose one profile names the two folders.
std::string ConfigNaming(const fs::path& game, const fs::path& cd) {
  return R"({"settings": [{"name": "Mine", "isActive": true, "paths": {"gameFolder": ")" +
         game.string() + R"(", "cdFolder": ")" + cd.string() + R"("}}]})";
}

// The demo installation, written once for the binary; the cases that change it take a copy.
const fs::path& DemoTree() {
  static const TempDir dir;
  static const fs::path tree = [] {
    const fs::path demo = dir.path() / "demo";
    ChildProcess writer(VELKOR_DEMO_DATA_PATH, {demo.string()}, dir.str(),
                        ChildProcess::Stderr::IntoOutput);
    while (writer.ReadLine(120000)) {
    }
    EXPECT_EQ(writer.Wait(120000), std::optional<int>(0));
    return demo;
  }();
  return tree;
}

// A copy of the demo installation in `into` with its levels file as `setup` says.
void CopyDemoTreeWithLevels(Setup setup, const fs::path& into) {
  fs::copy(DemoTree(), into, fs::copy_options::recursive);
  const fs::path levels = into / "GLOAMRE" / "CLEVELS" / "LEVELS.DAT";  // read before the CD's
  if (setup == Setup::LevelsMissing) {
    fs::remove(levels);
    fs::remove(into / "CD_Files" / "LEVELS" / "LEVELS.DAT");
  } else if (setup == Setup::LevelsEmpty) {
    fs::resize_file(levels, 0);
  } else {
    fs::resize_file(levels, 100);
  }
}

std::string WithPlaces(std::string text, const fs::path& home) {
  const std::pair<std::string, std::string> places[] = {
      {"{home}", home.string()},
      {"{bin}", fs::canonical(VELKOR_EDITOR_PATH).parent_path().string()},
      {"{demo}", DemoTree().string()}};
  for (const auto& [name, place] : places) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      text.replace(at, name.size(), place);
    }
  }
  return text;
}

EditorRun RunEditor(const Case& c, const fs::path& home, const fs::path& root) {
  const fs::path work = root / "work";
  fs::create_directories(home / "velkor");
  fs::create_directories(work);
  const fs::path config = home / "velkor" / "config.json";
  switch (c.setup) {
    case Setup::NoConfig:
    case Setup::DemoTreeElsewhere:
      break;
    case Setup::NoGameFolder:
      fs::create_directories(root / "CD_Files");
      std::ofstream(config) << ConfigNaming(root / "no game here", root / "CD_Files");
      break;
    case Setup::NoCdFolder:
      fs::create_directories(root / "GLOAMRE");
      std::ofstream(config) << ConfigNaming(root / "GLOAMRE", root / "no cd here");
      break;
    case Setup::DemoTree:
      fs::copy_file(DemoTree() / "config.json", config);
      break;
    case Setup::LevelsMissing:
    case Setup::LevelsEmpty:
    case Setup::LevelsDamaged:
      CopyDemoTreeWithLevels(c.setup, root / "demo");
      std::ofstream(config) << ConfigNaming(root / "demo" / "GLOAMRE", root / "demo" / "CD_Files");
      break;
  }
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    args.push_back(WithPlaces(arg, home));
  }
  ScopedEnv homeVariable("HOME", home.c_str());
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  ChildProcess editor(VELKOR_EDITOR_PATH, args, work.string(), ChildProcess::Stderr::IntoOutput);
  EditorRun run;
  while (const std::optional<std::string> line = editor.ReadLine(120000)) {
    run.output += *line + "\n";
  }
  run.exitCode = editor.Wait(120000).value_or(-1);
  if (fs::exists(work / "log-editor.txt")) {
    run.log = ReadFileBytes(work / "log-editor.txt");
  }
  return run;
}

TEST(EditorProgram, StartsOrStopsAsItsOptionsAndFoldersSay) {
  const std::string notFound = "Critial Error: Config.json not found! Looked for it at ";
  const std::string otherFile = "; --config_file_path FILE names another.";
  const std::string levelKept = "; the editor keeps the level it has";
  const Case cases[] = {
      {"help", {"-h"}, Setup::DemoTree, 255, {}, {}, true},
      {"help after a level", {"-l", "Debug", "--help"}, Setup::DemoTree, 255, {}, {}, true},
      {"a lone -l keeps Info",
       {"-l"},
       Setup::NoConfig,
       1,
       {"Logging Initialized with Level: Info",
        notFound + "{home}/velkor/config.json, then {bin}/config.json" + otherFile, "Exited Game"},
       {}},
      {"an unknown option is ignored",
       {"--frobnicate", "x"},
       Setup::NoConfig,
       1,
       {"Critial Error: Config.json not found!", "Exited Game"},
       {"frobnicate"}},
      {"the Critcal level shows critical lines only",
       {"--log_level", "Critcal"},
       Setup::NoConfig,
       1,
       {"Critial Error: Config.json not found!"},
       {"Logging Initialized", "Exited Game"}},
      {"the demo installation's config.json named by the game's option",
       {"--config_file_path", "{demo}/config.json", "-l", "Debug"},
       Setup::DemoTreeElsewhere,
       1,
       {"Logging Initialized with Level: Debug", "Exited Game"},
       {"Critial Error", "[error"},
       false,
       true},
      {"the option names the only place looked at",
       {"--config_file_path", "{home}/mine.json"},
       Setup::DemoTree,
       1,
       {notFound + "{home}/mine.json" + otherFile, "Exited Game"},
       {"velkor/config.json"}},
      {"a lone --config_file_path names nothing",
       {"--config_file_path"},
       Setup::DemoTree,
       1,
       {"Exited Game"},
       {"Critial Error"},
       false,
       true},
      {"no game folder",
       {},
       Setup::NoGameFolder,
       1,
       {"Critial Error: Game Data Path is not valid", "Exited Game"},
       {"CD Data Path"}},
      {"no CD folder",
       {},
       Setup::NoCdFolder,
       1,
       {"Critial Error: CD Data Path is not valid", "Exited Game"},
       {}},
      // A level that cannot be loaded leaves the editor on an empty one, with the reason.
      {"no LEVELS.DAT",
       {},
       Setup::LevelsMissing,
       1,
       {"Level 0 does not load (LEVELS.DAT opens neither in the levels folder", levelKept,
        "Exited Game"},
       {},
       false,
       true},
      {"an empty LEVELS.DAT",
       {},
       Setup::LevelsEmpty,
       1,
       {"Level 0 does not load (LEVELS.DAT is empty; level 0 is not in it)" + levelKept,
        "Exited Game"},
       {},
       false,
       true},
      {"a LEVELS.DAT cut short",
       {},
       Setup::LevelsDamaged,
       1,
       {"Level 0 does not load (LEVELS.DAT: level 0 has no usable block", levelKept, "Exited Game"},
       {},
       false,
       true},
      {"a display too small for the window",
       {"-l", "Debug"},
       Setup::DemoTree,
       1,
       {"Logging Initialized with Level: Debug", "Exited Game"},
       {"Critial Error", "[error"},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path home = dir.path() / "home";
    const EditorRun run = RunEditor(c, home, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(run.output.find(kUsage) != std::string::npos, c.usage) << run.output;
    EXPECT_EQ(run.output.find(kSmallDisplay) != std::string::npos, c.windowTried) << run.output;
    if (c.usage) {
      EXPECT_NE(run.output.find("--config_file_path: (Optional)"), std::string::npos) << run.output;
      EXPECT_FALSE(run.log.has_value()) << "no log file after the usage line";
      continue;
    }
    ASSERT_TRUE(run.log.has_value());
    std::size_t from = 0;
    for (const std::string& logged : c.logged) {
      const std::string text = WithPlaces(logged, home);
      const std::size_t at = run.log->find(text, from);
      EXPECT_NE(at, std::string::npos) << "\"" << text << "\" in order in:\n" << *run.log;
      from = at == std::string::npos ? from : at;
    }
    for (const std::string& text : c.notLogged) {
      EXPECT_EQ(run.log->find(text), std::string::npos) << text << " in:\n" << *run.log;
    }
  }
}

}  // namespace
