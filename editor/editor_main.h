#pragma once
// The editor program's start: its two options, the log "log-editor.txt", config.json, the
// engine's buffers, the parts of the game's start-up the editor needs (levels, terrain and
// features), level 0 loaded and generated, then the editor's screen.
#include <string>
#include <vector>

struct EditorOptions {
  int logLevel = 2;  // Info
  bool help = false;
  std::string configFilePath;  // "" looks where the game looks without the option
};

// "-l NAME" / "--log_level NAME" (a last "-l" keeps Info), "--config_file_path FILE" (the
// game's option; a last one names no file) and "-h" / "--help", anywhere; every other
// argument is ignored.
EditorOptions ParseEditorOptions(const std::vector<std::string>& arguments);

inline constexpr const char* kEditorUsage =
    "-l --log_level: (Optional) Logging Level E.g. Debug, Trace or Info.  Defaults to Info \n"
    "--config_file_path: (Optional) The config.json to read, as the game takes it.  Defaults to "
    "$HOME/velkor/config.json, else config.json beside the editor \n";

// The program's exit status: -1 after the usage line (nothing started), 1 after any
// failure (logged "Critial Error: ..." where it was an exception), else what the screen
// returned (0). "Exited Game" is logged last.
int EditorMain(int argc, char** argv);
// The engine made ready for what the editor does with it (levels, terrain and features) by
// the game's own start-up steps, on the folders of ConfigGlobals. Throws
// std::invalid_argument when the game or the CD folder is missing; ends the process with 1
// when the start-up data cannot be loaded.
void PrepareEditorEngine();
// PrepareEditorEngine, then level 0 loaded and regenerated, then the screen; its result.
int EditorInit();
