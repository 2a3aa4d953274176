#pragma once
// The game's main routine, the 1995 start-up and shutdown around it, and the shell's small
// text and wait helpers.
#include <cstdint>
#include <string>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/process_state.h"

// Set once by GameStartup; a second start-up in one process ends it with -1.
extern uint8_t StartupDone;

// 0 after a normal end (also after thread_exit_exception); -1 when config.json could not
// be read, any other std::exception reached it or a level could not be played (the game then
// ends in order).
int GameMain(int argc, char** argv);
void GameStartup();
void GameShutdown();

// Steps of GameStartup that the level editor runs on their own, in this order (the resource
// paths on the CD folder come first).
// The 1995 option defaults and key bindings.
void SetGameOptionDefaults();
// The start-up resource tables, DATA/BLDGPRM.DAT and the 20 MiB work block; false after
// "NO VESA DRIVER DETECTED" or "NOT ENOUGH MEMORY" (the tables it loaded emptied again),
// with the reason a user can act on in `why`.
bool LoadStartupData(std::string* why = nullptr);
// The block textures and default palette, the thing pointer table, the game-setting
// defaults, the panels and the view window.
void SetStartupDefaults();
// The ring table from DATA/SEARCH.DAT; false when the file makes none, the reason in `why`
// (logged when `why` is null).
bool LoadSearchTable(std::string* why = nullptr);

void LogMissingSubFolder(const std::string& folder);

// Copies name.TAB and name.DAT from `source` to `target`: 0 done, 1 target folder missing,
// 2 source folder missing, 3 an open, create, write or close failed. On a failure `why`, when
// given, names the folder or file and the system's reason.
uint8_t CopyDataFilePair(const char* source, const char* target, const char* name,
                         std::string* why = nullptr);
