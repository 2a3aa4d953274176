#include "editor/editor_main.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/terrain_regeneration.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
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

// The places named, so that a user without a config.json in them knows where to put one or
// which option names another.
std::string WhereConfigWasLookedFor(const std::vector<std::string>& places) {
  std::string text = "Looked for it at";
  for (std::size_t i = 0; i < places.size(); ++i) {
    text += (i == 0 ? " " : ", then ") + places[i];
  }
  return text + "; --config_file_path FILE names another.";
}

}  // namespace

EditorOptions ParseEditorOptions(const std::vector<std::string>& arguments) {
  EditorOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if ((word == "-l" || word == "--log_level") && i + 1 < arguments.size()) {
      options.logLevel = LogLevelFromName(arguments[++i]);
    } else if (word == "--config_file_path" && i + 1 < arguments.size()) {
      options.configFilePath = arguments[++i];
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
  EditorScreenSetup setup{GetExeDirectory()};
  setup.configFilePath = CommandLineOptions.config_file_path;
  return EditorScreen(document, setup);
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
    // mend: the editor could not be told which config.json to read, so it could not start on
    // the installation the run command writes (whose config.json is not in $HOME/velkor); it
    // takes the game's option into the game's own lookup, and RUN! hands it on to the game
    // (RunLevelInGame), which without it played on another installation or none.
    CommandLineOptions.config_file_path = options.configFilePath;
    LoadConfig();
    if (ProcessBuffers.fileBuffer == nullptr) {
      AllocateProcessBuffers();  // kept for the whole run, as the game's are
    }
    result = EditorInit();
  } catch (const ConfigNotFoundError& e) {
    Log().critical("Critial Error: {} {}", e.what(), WhereConfigWasLookedFor(e.places()));
    result = 1;
  } catch (const std::exception& e) {
    Log().critical("Critial Error: {}", e.what());
    result = 1;
  }
  Log().info("Exited Game");
  return result;
}
