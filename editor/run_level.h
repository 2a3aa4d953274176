#pragma once
// RUN!: the level being edited played at once in the game. The level is saved aside, into a
// temporary file of the editor's own beside the user level "run-level"
// (".run-level.kvx.<pid>-<n>.tmp" in user-levels, base/temporary_file.h), and the game program
// beside the editor is started on it with --custom_level (and the editor's --config_file_path,
// when it was given one); the editor waits until the game ends, then removes the file.
#include <string>

class EditorDocument;

inline constexpr const char* kRunLevelName = "run-level";
inline constexpr const char* kGameProgramName = "velkor";

struct RunLevelOutcome {
  std::string levelPath;  // the saved file (gone after a run); "" when it could not be saved
  bool started = false;   // the game ran (and has ended)
  int exitStatus = -1;    // its exit status, or -1 when it did not end normally
};

// Saves the level aside into `folder`'s user-levels and runs `folder`/velkor on it, with an
// argument vector, never a shell: the program, "--custom_level" and the level file's path,
// then "--config_file_path" and `configFilePath` when it is not "" (the editor's own option,
// so that the game plays on the installation the editor edits). The file is removed once the
// game has ended. Without the game nothing is started and the file stays, until the next RUN!
// of any editor on the installation removes it; each failure is logged. The game's exit
// status is logged and handed back, not acted on.
RunLevelOutcome RunLevelInGame(EditorDocument& document, const std::string& folder,
                               const std::string& configFilePath);
