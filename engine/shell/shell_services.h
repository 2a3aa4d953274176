#pragma once
// Services of the game shell that GameMain calls and that other parts of the shell build:
// the 1995 command-line words, the event bus, the recorder, the resource tables, the data
// installer and the main loop.
#include <cstddef>
#include <cstdint>
#include <string>

// Acts on the 1995 command-line words; also clears the game-state block. What the words
// set besides the skip-screens flag: engine/shell/original_command_line.h.
void ParseOriginalCommandLine(int argc, char** argv);
// True when the 1995 words asked for a network server or client.
bool NetworkWordsGiven();
// The skip-screens flag of the 1995 words.
extern uint8_t SkipScreensFlag;

// The event bus with its first two entries and the screen message list.
void CreateGameEventBus();
void PublishScene(int scene);
// Takes the screen-message handler off the bus and frees the message list.
void RemoveScreenMessageSubscription();
void DestroyGameEventBus();

// The game recorder: set up before the main loop from --play_file / --record_file, ended
// after it.
void SetUpRecording();
void EndRecording();

// Makes sure a setup folder exists; false when it is not there afterwards.
bool CreateSetupDirectory(const char* name);
// Installs the game data from the CD folder when needed; false on failure.
bool InstallGameData();

// The main loop: matches, levels and frames, until the player quits.
void sub_46830_main_loop();
