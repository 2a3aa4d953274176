// The include-direction and placeholder checks of scripts/: each finds a planted fault and
// names where it is, and passes on the real tree. The tree's compile refuses what one of the
// two compilers would refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Status stays -1 when the script gives no exit status; the output holds stderr mixed in with
// stdout.
struct ScriptRun {
  int status = -1;
  std::string output;
};

// Runs scripts/<script> from the source root. It gathers lines until ReadLine gives nothing,
// allowing 60 s for each line, then waits 60 s for the status; value_or(-1) turns a missing status
// into -1, which no test expects.
ScriptRun RunScript(const std::string& script, const std::vector<std::string>& args) {
  ChildProcess child(std::string(SOURCE_ROOT) + "/scripts/" + script, args, SOURCE_ROOT,
                     ChildProcess::Stderr::IntoOutput);
  ScriptRun run;
  while (auto line = child.ReadLine(60000)) {
    run.output += *line + "\n";
  }
  run.status = child.Wait(60000).value_or(-1);
  return run;
}

struct PlantedInclude {
  const char* file;
  const char* header;
};

// Each case plants one include that crosses a floor in the wrong direction. The script must exit
// with 1 and name the file, line and header.
TEST(IncludeCheck, NamesTheFileAndLineOfEachForbiddenInclude) {
  const PlantedInclude cases[] = {
      {"engine/render/sky.cpp", "engine/platform/platform.h"},
      {"engine/net/session.cpp", "engine/ui/ui.h"},
      {"engine/world/update.cpp", "engine/shell/game_main.h"},
      {"engine/shell/core/logging.cpp", "engine/world/world.h"},
      {"settings/config.cpp", "engine/shell/core/logging.h"},
      {"configurator/main_frame.cpp", "engine/shell/core/file_layer.h"},
      {"configurator/main_frame.cpp", "regression/harness.h"},
      {"regression/sequence/seqz_codec.cpp", "engine/shell/core/logging.h"},
      {"engine/world/creation.cpp", "engine/actors/actors.h"},
      {"engine/world/creation.cpp", "engine/render/render.h"},
      {"engine/world/creation.cpp", "engine/ui/ui.h"},
      {"engine/shell/data/level_loader.cpp", "engine/actors/actors.h"},
      {"engine/shell/data/level_loader.cpp", "regression/harness.h"},
      {"engine/platform/window.cpp", "engine/ui/ui.h"},
      {"engine/platform/music.cpp", "regression/harness.h"},
      {"engine/actors/spells.cpp", "engine/render/render.h"},
      {"engine/render/sprites.cpp", "engine/ui/ui.h"},
      {"engine/ui/draw/text.cpp", "engine/ui/ui.h"},
      {"engine/ui/output/palette.cpp", "engine/render/render.h"},
  };
  for (const PlantedInclude& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir tree;
    tree.Write(c.file,
               std::string("// planted\n#include <vector>\n#include \"") + c.header + "\"\n");
    // An allowed include sits beside each planted one; checking that fine.cpp is absent from the
    // output shows that only the offending file is named.
    tree.Write("engine/world/fine.cpp", "#include \"engine/shell/core/game_state.h\"\n");
    const ScriptRun run = RunScript("check-includes.py", {tree.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(std::string(c.file) + ":3: includes " + c.header), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("fine.cpp"), std::string::npos) << run.output;
  }
}

// Every include here points down to a lower floor or stays within its own floor, such as ui
// including ui, so the check must exit with 0.
TEST(IncludeCheck, AFloorMayIncludeTheFloorsItStandsOn) {
  TempDir tree;
  tree.Write("engine/actors/spells.cpp",
             "#include \"engine/world/world.h\"\n#include \"engine/shell/data/rnc.h\"\n");
  tree.Write("engine/render/sprites.cpp", "#include \"engine/world/thing_table.h\"\n");
  tree.Write("engine/world/sound.cpp", "#include \"engine/platform/platform.h\"\n");
  tree.Write("engine/ui/ingame/hud.cpp",
             "#include \"engine/render/render.h\"\n#include \"engine/ui/ui.h\"\n");
  tree.Write("engine/render/labels.cpp", "#include \"engine/ui/draw/sprite_blit.h\"\n");
  const ScriptRun run = RunScript("check-includes.py", {tree.str()});
  EXPECT_EQ(run.status, 0) << run.output;
}

// The shell's game_main may include even a header that is unknown to the other rules.
TEST(IncludeCheck, TheTopFloorMayIncludeEverything) {
  TempDir tree;
  tree.Write("engine/shell/game_main.cpp",
             "#include \"engine/platform/platform.h\"\n#include \"engine/shell/x.h\"\n");
  EXPECT_EQ(RunScript("check-includes.py", {tree.str()}).status, 0);
}

TEST(IncludeCheck, PassesOnTheRealTree) {
  const ScriptRun run = RunScript("check-includes.py", {SOURCE_ROOT});
  EXPECT_EQ(run.status, 0) << run.output;
}

// The three expected messages match the three weak placeholders in pending.cpp: one whose name
// another object also defines, one defined there with an unsigned char parameter instead of int,
// and one defined nowhere.
TEST(PlaceholderCheck, NamesBothObjectsOfAPlaceholderThatIsAlsoBuiltOrBuiltWithOtherTypes) {
  const ScriptRun run = RunScript("check-placeholders.py", {PLANTED_ARCHIVE});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.output.find(
          "PlantedService(): placeholder in libplanted_placeholder_pair.a(pending.cpp.o) and real "
          "definition in libplanted_placeholder_pair.a(planted_service.cpp.o)"),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("PlantedLookup(int): placeholder in "
                            "libplanted_placeholder_pair.a(pending.cpp.o), but "
                            "PlantedLookup(unsigned char) is built in "
                            "libplanted_placeholder_pair.a(planted_service.cpp.o)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("PlantedLeftOver(): placeholder in "
                            "libplanted_placeholder_pair.a(pending.cpp.o) is not built"),
            std::string::npos)
      << run.output;
}

// Floors written as the build writes them: name, archive, the libraries it links.
std::string WriteFloors(TempDir& dir, const std::string& lines) {
  // Each line reads as name, archive and linked libraries. The folder's path is returned because
  // the scripts take it as the build root.
  dir.Write("floors.txt", lines);
  return dir.str();
}

TEST(FloorCheck, NamesTheObjectAndWhatItUsesOfALibraryAbove) {
  TempDir dir;
  // floor_low.cpp calls PlantedHighService, which only high defines, while low lists no libraries;
  // high lists low, so its own call is allowed, and no "high(" message may appear.
  const std::string build = WriteFloors(dir, std::string("low ") + PLANTED_LOW_ARCHIVE + "\nhigh " +
                                                 PLANTED_HIGH_ARCHIVE + " low spdlog::spdlog\n");
  const ScriptRun run = RunScript("check-floors.py", {build});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("low(floor_low.cpp.o) uses PlantedHighService() of high, which it "
                            "does not stand on"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("high("), std::string::npos) << run.output;
}

TEST(FloorCheck, NamesACycleOfLinks) {
  TempDir dir;
  // Each library lists the other, which the check must report as a cycle.
  const std::string build = WriteFloors(dir, std::string("low ") + PLANTED_LOW_ARCHIVE +
                                                 " high\nhigh " + PLANTED_HIGH_ARCHIVE + " low\n");
  const ScriptRun run = RunScript("check-floors.py", {build});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cycle: high -> low -> high"), std::string::npos) << run.output;
}

// A library's objects as the build lists them hold its precompiled header too, which nm
// cannot read: both checks read the objects and pass the headers by, whichever compiler
// wrote them.
TEST(BuildChecks, ReadOnlyTheObjectsOfALibraryNotItsPrecompiledHeaders) {
  for (const char* script : {"check-floors.py", "check-placeholders.py"}) {
    SCOPED_TRACE(script);
    TempDir dir;
    dir.Write("cmake_pch.hxx.gch", "gcc's precompiled header, no object");
    dir.Write("cmake_pch.hxx.pch", "clang's precompiled header, no object");
    // The archive field holds comma-separated paths: the high archive, then two files named as
    // precompiled headers that are not objects. Status 0 shows that both scripts passed them by.
    const std::string build =
        WriteFloors(dir, std::string("high ") + PLANTED_HIGH_ARCHIVE + "," + dir.str() +
                             "/cmake_pch.hxx.gch," + dir.str() + "/cmake_pch.hxx.pch\n");
    const ScriptRun run = RunScript(script, {build});
    EXPECT_EQ(run.status, 0) << run.output;
  }
}

// The command this tree compiles a test source with, made to check `source` for errors
// only: its compiler, launcher and flags, without its output and dependency files.
std::string SyntaxCheckCommand(const std::string& source, std::string& directory) {
  std::ifstream file(std::string(BUILD_ROOT) + "/compile_commands.json");
  // The file is parsed without exceptions, so a bad file makes the search below find no entry.
  const nlohmann::json commands = nlohmann::json::parse(file, nullptr, false);
  for (const nlohmann::json& entry : commands) {
    // Only this test file's own entry is used, so the planted source gets the same compiler,
    // launcher and flags.
    if (!entry.value("file", "").ends_with("tests/build_checks/build_checks_test.cpp")) {
      continue;
    }
    directory = entry.value("directory", "");
    std::istringstream words(entry.value("command", ""));
    std::string command;
    for (std::string word; words >> word;) {
      // -o, -c, -MT and -MF are dropped together with their values, and -MD on its own, so the
      // check writes no object or dependency file; -fsyntax-only -c with the source is then
      // appended.
      if (word == "-o" || word == "-c" || word == "-MT" || word == "-MF") {
        words >> word;  // and its value
      } else if (word != "-MD") {
        command += word + " ";
      }
    }
    return command + "-fsyntax-only -c " + source;
  }
  // An empty result means there is no entry, which the test asserts against.
  return "";
}

// gcc refuses designated initialisers out of their members' order or mixed with plain ones,
// where clang only warns: a test source of this tree is refused them by either compiler.
TEST(CompileFlags, DesignatorsOutOfOrderOrMixedWithPlainOnesAreRefused) {
  struct Case {
    const char* name;
    const char* initialiser;
    bool compiles;
  };
  const Case cases[] = {
      {"in order", "{.a = 1, .b = 2}", true},
      {"out of order", "{.b = 2, .a = 1}", false},
      {"mixed with a plain one", "{.a = 1, 2}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // For "{.b = 2, .a = 1}" the planted source ends with "Pair pair{.b = 2, .a = 1};".
    const std::string source =
        dir.Write("planted.cpp", std::string("struct Pair {\n  int a;\n  int b;\n};\nPair pair") +
                                     c.initialiser + ";\n");
    std::string directory;
    const std::string command = SyntaxCheckCommand(source, directory);
    ASSERT_FALSE(command.empty()) << "no compile command for this test's source";
    // The command is run through /bin/sh in the entry's own directory, because its relative paths
    // are relative to that directory.
    ChildProcess compiler("/bin/sh", {"-c", command}, directory, ChildProcess::Stderr::IntoOutput);
    std::string output;
    while (auto line = compiler.ReadLine(120000)) {
      output += *line + "\n";
    }
    // A wait that ends with no status does not equal 0, so a timeout counts as the compiler
    // refusing the source.
    EXPECT_EQ(compiler.Wait(120000) == 0, c.compiles) << command << "\n" << output;
  }
}

TEST(FloorCheck, PassesOnTheBuiltLibraries) {
  // These checks run over the libraries actually built under BUILD_ROOT, not over planted ones.
  const ScriptRun run = RunScript("check-floors.py", {BUILD_ROOT});
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(PlaceholderCheck, PassesOnTheBuiltLibraries) {
  const ScriptRun run = RunScript("check-placeholders.py", {BUILD_ROOT});
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
