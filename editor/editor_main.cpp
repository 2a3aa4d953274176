#include "editor/editor_main.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/terrain_regeneration.h"
#include "engine/render/render.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/game_main.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/sprite_sets.h"

namespace {

constexpr const char* kEditorLogFile = "log-editor.txt";

// The folder the configuration names, as the game finds it; an error of the test other
// than "not found" is the file system's exception.
bool FolderExists(const std::string& path) {
  return !path.empty() && std::filesystem::exists(std::filesystem::path(path));
}

}  // namespace

EditorOptions ParseEditorOptions(const std::vector<std::string>& arguments) {
  EditorOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if ((word == "-l" || word == "--log_level") && i + 1 < arguments.size()) {
      options.logLevel = LogLevelFromName(arguments[++i]);
    } else if (word == "-h" || word == "--help") {
      options.help = true;
    }
  }
  return options;
}

void PrepareEditorEngine() {
  InstallFloorServices();
  ResolvedGameFolder = FindDataFileStr(ConfigGlobals.gameFolder);
  ResolvedCdFolder = FindDataFileStr(ConfigGlobals.cdFolder);
  if (!FolderExists(ResolvedGameFolder)) {
    throw std::invalid_argument("Game Data Path is not valid");
  }
  if (!FolderExists(ResolvedCdFolder)) {
    throw std::invalid_argument("CD Data Path is not valid");
  }
  InitResourcePaths(ResolvedCdFolder);
  SetGameOptionDefaults();
  if (!LoadStartupData()) {
    // mend: this failure ended the editor with -1; every failure now ends it with 1.
    ExitProcess(1);
  }
  SetStartupDefaults();
  InitTmapSpriteSizes();
  sub_6EB90(ActiveSpriteSetEntry());
  sub_6EB90(SpriteSetTableEntry(8));
  if (!LoadSearchTable()) {
    throw std::runtime_error("The ring table could not be built from DATA/SEARCH.DAT");
  }
  ExpandSpriteTablesLowRes(ActiveSpriteSetEntry());
  ScreenMode = 1;
}

int EditorInit() {
  PrepareEditorEngine();
  static EditorDocument document(D41A0_0.str_2FECE);
  document.LoadEditorLevel(0);
  RegenerateTerrain(document);
  return EditorScreen(document, EditorScreenSetup{GetExeDirectory()});
}

int EditorMain(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  const EditorOptions options = ParseEditorOptions(arguments);
  if (options.help) {
    std::fputs(kEditorUsage, stdout);
    std::fflush(stdout);
    // kept: the usage line ends the program with -1, as it always did.
    return -1;
  }
  // mend: every failure below ended the editor with 0, reported as a success; it is 1 now.
  int result = 1;
  try {
    InitLogging(options.logLevel, kEditorLogFile);
    LoadConfig();
    if (ProcessBuffers.fileBuffer == nullptr) {
      AllocateProcessBuffers();  // kept for the whole run, as the game's are
    }
    result = EditorInit();
  } catch (const std::exception& e) {
    Log().critical("Critial Error: {}", e.what());
    result = 1;
  }
  Log().info("Exited Game");
  return result;
}
